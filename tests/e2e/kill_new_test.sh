#!/usr/bin/env bash
# New record killed at each write, flush, rename and close from N to the menu's next pass: the
# record number taken from qvl.ini, then the book copied into qvl.$$$ with the record in its
# place. The book is 200 records, so its copy takes more than one write.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

BOOKS=(qvl.db)
WORK_FILES=('qvl.$$$' qvl.tmp)

# A record of number and last name, every other byte 0.
record() {
  printf "\\005%s" "$1"
  head -c 30 /dev/zero
  printf "\\$(printf %03o ${#2})%s" "$2"
  head -c $((40 - ${#2} + 593)) /dev/zero
}
for ((i = 1; i <= 200; i++)); do record "$(printf %05d $i)" "$(printf Name%04d $i)"; done > "$WORK/.book"

prepare() {
  find "$WORK" -maxdepth 1 -type f ! -name '.*' -delete
  : > "$WORK/zips.db"
  printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=201\r\n' > "$WORK/qvl.ini"
  cp "$WORK/.book" "$WORK/qvl.db"
  # What an earlier interrupted insertion left: a work file that must never become the book.
  head -c 1000 /dev/urandom > "$WORK/qvl.\$\$\$"
}

command_keys() {
  keys N
  wait_or_gone "Record Entry/Update Screen" || return 1
  keys Ann Tab Name0100a C-j
  wait_or_gone ">   OK   <" || return 1
  keys Enter
  wait_or_gone "Esc to quit."
}

# The next run's record went in at its place after whatever the kill left.
check_recovered() {
  [ "$(records_in qvl.db)" = $((KILLED_RECORDS + 1)) ] || return 1
  local names
  names=$(record_field qvl.db 36)
  [ "$names" = "$(sort <<< "$names")" ] && grep -q '^Name0100a$' <<< "$names"
}

run_kill_points "New"
echo PASS

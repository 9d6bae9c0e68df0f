#!/usr/bin/env bash
# New record killed at each write, flush, rename and close from N to the menu's next pass: the
# record number taken from qvl.ini, then the book copied into qvl.$$$ with the record in its
# place. The book is 200 records, so its copy takes more than one write.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

WORK_FILES=('qvl.$$$' qvl.tmp)
use_numbered_book 200

prepare() {
  prepare_numbered_book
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
  [ "$(records_in qvl.db)" = $((KILLED_RECORDS + 1)) ] && names_in_order qvl.db &&
    record_field qvl.db 36 | grep -q '^Name0100a$'
}

run_kill_points "New"
echo PASS

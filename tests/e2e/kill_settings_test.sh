#!/usr/bin/env bash
# A settings write killed at each of its writes, flushes, renames and closes: the book switch
# D in the main menu rewrites currentfile; the start-up's own rewrite of it is killed too.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

BOOKS=(qvl.db qvlbus.db)
WORK_FILES=(qvl.tmp)
FROM_START=1

prepare() {
  find "$WORK" -maxdepth 1 -type f ! -name '.*' -delete
  : > "$WORK/zips.db"
  printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=3\r\n; kept as written\r\n' > "$WORK/qvl.ini"
  # A personal book of two records, and what an earlier interrupted write left behind.
  { printf '\00500001'; head -c 664 /dev/zero; printf '\00500002'; head -c 664 /dev/zero; } > "$WORK/qvl.db"
  printf 'QVLFILE=stale\r\n' > "$WORK/qvl.tmp"
}

command_keys() {
  keys D
  wait_or_gone " Business Records"
}

check_recovered() {
  grep -q $'^CURRENTFILE=qvlbus.db\r$' "$WORK/qvl.ini" && same_as qvl.ini new &&
    same_as qvl.db new
}

run_kill_points "settings write (D)"
echo PASS

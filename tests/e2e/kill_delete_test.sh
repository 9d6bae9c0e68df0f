#!/usr/bin/env bash
# Delete killed at each write, flush, rename and close: the list file built for the browser,
# then the 200-record book copied into ~CTRCUS.$T$ without the record picked.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

BOOKS=(qvl.db)
WORK_FILES=('~CTRCUS.$T$' '~CTRTMP.$$$' qvl.tmp)
numbered_book 200 > "$WORK/.book"

prepare() {
  find "$WORK" -maxdepth 1 -type f ! -name '.*' -delete
  : > "$WORK/zips.db"
  write_settings 201
  cp "$WORK/.book" "$WORK/qvl.db"
  head -c 1000 /dev/urandom > "$WORK/~CTRCUS.\$T\$"
}

# The second record of the list, answered Yes.
command_keys() {
  keys l
  wait_or_gone " Select " || return 1
  keys Down Enter
  wait_or_gone "Are You Sure?" || return 1
  keys y
  wait_or_gone "Esc to quit."
}

check_recovered() {
  [ "$(records_in qvl.db)" = $((KILLED_RECORDS - 1)) ] && names_in_order qvl.db
}

run_kill_points "Delete"
echo PASS

#!/usr/bin/env bash
# Delete killed at each write, flush, rename and close: the list file built for the browser,
# then the 200-record book copied into ~CTRCUS.$T$ without the record picked.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

WORK_FILES=('~CTRCUS.$T$' '~CTRTMP.$$$' qvl.tmp)
use_numbered_book 200

prepare() {
  prepare_numbered_book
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

#!/usr/bin/env bash
# View/Edit killed at each write, flush, rename and close: the list file built for the
# browser, then the edited record moved to its new place in one copy of the 200-record book.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kill_points.sh"

WORK_FILES=('qvl.$$$' '~CTRTMP.$$$' qvl.tmp)
use_numbered_book 200

prepare() {
  prepare_numbered_book
  head -c 1000 /dev/urandom > "$WORK/qvl.\$\$\$"
  head -c 500 /dev/urandom > "$WORK/~CTRTMP.\$\$\$"
}

# The first record's last name becomes Name0100a: it moves to the middle of the book.
command_keys() {
  keys e
  wait_or_gone " Select " || return 1
  keys Enter
  wait_or_gone "Record Entry/Update Screen" || return 1
  keys Tab Home Delete Delete Delete Delete Delete Delete Delete Delete Name0100a C-j
  wait_or_gone ">   OK   <" || return 1
  keys Enter
  wait_or_gone "Esc to quit."
}

check_recovered() {
  [ "$(records_in qvl.db)" = "$KILLED_RECORDS" ] && names_in_order qvl.db &&
    record_field qvl.db 36 | grep -q '^Name0100a$' &&
    [ "$(record_field qvl.db 36 | head -n 1)" != Name0001 ]
}

run_kill_points "View/Edit"
echo PASS

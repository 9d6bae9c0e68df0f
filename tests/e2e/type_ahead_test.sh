#!/usr/bin/env bash
# Keys typed while qvl is busy, here printing to a command that takes three seconds, are each
# the key typed however late qvl reads them: an Esc and a letter typed apart are Esc and the
# letter, not Alt with the letter. Esc and C end the program; C, Esc, C, N and Esc open the
# calendar, close it, open it again, close it and end.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
: > "$WORK/zips.db"
record 00001 Adams Ann > "$WORK/qvl.db"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nLPT1=|sleep 3; cat > /dev/null\r\n' \
  > "$WORK/qvl.ini"

# Prints to LPT1, then types the keys given while the printout runs, a fifth of a second apart.
print_then_type() {
  new_server
  start_qvl
  menu
  keys p
  wait_for "Print to Printer #1, #2, or to a file?"
  keys 1
  for key in "$@"; do
    sleep 0.2
    keys "$key"
  done
  pgrep -P "$(qvl_pid)" > /dev/null || fail "the printout ended before the keys were typed"
}

print_then_type Escape c
wait_for "EXIT=0"
print_then_type c Escape c n Escape
wait_for "EXIT=0"
echo PASS

#!/usr/bin/env bash
# SIGTERM and SIGHUP while the menu waits, and a printer that stops reading (SIGPIPE): the
# terminal is given back as it was found.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
: > "$WORK/zips.db"
# Each ends qvl by its own default action once the terminal is back, so the shell sees the
# signal (128 + its number), not a normal end.
for sig in TERM HUP; do
  rm -f "$WORK/.stty-after"
  # A server of its own each time: a new one on the name of one just killed can race its exit.
  SOCK="qvl-e2e-$$-$sig"
  start_qvl
  wait_for "Esc to quit."
  pid=$(qvl_pid)
  [ -n "$pid" ] || fail "no qvl process"
  kill -s "$sig" "$pid"
  wait_for "EXIT="
  screen_text | grep -q "^EXIT=$((128 + $(kill -l "$sig")))$" || fail "SIG$sig: exit code not $((128 + $(kill -l "$sig")))"
  expect_terminal_restored
  tmux -L "$SOCK" kill-server
done
# Printer 1 is a FIFO whose reader leaves after 10 bytes of a printout far larger than a
# pipe holds: the write that follows fails, and that stops with the run-time error.
SOCK="qvl-e2e-$$-PIPE"
record 01000 Last First > "$WORK/one.db"
for _ in $(seq 400); do cat "$WORK/one.db"; done > "$WORK/qvl.db"
mkfifo "$WORK/lpt1"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nLPT1=%s\r\n' "$WORK/lpt1" > "$WORK/qvl.ini"
(head -c 10 < "$WORK/lpt1" > /dev/null) &
start_qvl
wait_for "Esc to quit."
keys p
wait_for "Print to Printer #1, #2, or to a file?"
keys 1
wait_for "EXIT="
screen_text | grep -q "^Runtime error .*lpt1" || fail "no run-time error naming the printer"
# The exit code is the error's number.
number=$(screen_text | sed -n 's/^Runtime error \([0-9]*\) .*/\1/p' | head -n 1)
screen_text | grep -q "^EXIT=$number$" || fail "exit code not the error number $number"
expect_terminal_restored
echo PASS

#!/usr/bin/env bash
# SIGTERM and SIGHUP while the menu waits: the terminal is given back as it was found.
source "$(dirname "$0")/lib.sh"
: > "$WORK/zips.db"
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
  expect_terminal_restored
  tmux -L "$SOCK" kill-server
done
echo PASS

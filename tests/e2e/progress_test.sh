#!/usr/bin/env bash
# Progress texts reach the terminal while the work goes on: with every read slowed from outside,
# "Formatting..." shows before the list, "Searching... (N% complete)" before the search's list,
# and "Retrieving..." before the record a single match opens.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
need_strace -e inject=read:delay_exit=1
: > "$WORK/zips.db"
# 300 records, four reads of the book; the one match for "zed" is the last.
for i in $(seq 1 299); do record "$(printf %05d "$i")" "Name$i" Al; done > "$WORK/qvl.db"
record 00300 Zed Al >> "$WORK/qvl.db"

tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
  "strace -qq -o /dev/null -e trace=read -e inject=read:delay_exit=100000 \"$QVL\"; echo \"EXIT=\$?\"; sleep 120"
tmux -L "$SOCK" set -g escape-time 0 >/dev/null
tmux -L "$SOCK" set -g status off >/dev/null

# Whether the help bar showed $1 before $2 came on the screen.
shown_before() {
  local seen=no screen
  for _ in $(seq 1 400); do
    screen=$(screen_text)
    printf '%s\n' "$screen" | sed -n 25p | grep -qF -- "$1" && seen=yes
    printf '%s\n' "$screen" | grep -qF -- "$2" && break
    sleep 0.03
  done
  printf '%s\n' "$screen" | grep -qF -- "$2" || fail "timed out waiting for: $2"
  [ "$seen" = yes ] || fail "\"$1\" never shown before \"$2\""
}

menu
keys x
wait_gone "Welcome"
keys e
shown_before "Formatting..." " Select "
keys Escape
menu
keys s
wait_for "Name (or part of one) to match?"
keys name Enter
shown_before "Searching... (" " Select "
keys Escape
menu
keys s
wait_for "Name (or part of one) to match?"
keys zed Enter
shown_before "Retrieving..." "Record Entry/Update Screen"
echo PASS

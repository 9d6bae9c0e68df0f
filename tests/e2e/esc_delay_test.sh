#!/usr/bin/env bash
# Keys whose bytes arrive in two writes, as over a slow link: F1 and an arrow split a few
# milliseconds after their ESC are still F1 and the arrow; an ESC and a letter further apart
# than the Esc delay are Esc and then the letter; a lone Esc is the Esc key.
source "$(dirname "$0")/lib.sh"
need python3
: > "$WORK/zips.db"
FIFO="$WORK/.keys"
mkfifo "$FIFO"
# The FIFO is held open for writing the whole time, so the proxy never reads its end.
exec 3<> "$FIFO"
tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$WORK" \
  "python3 \"$SRC/tests/e2e/split_keys.py\" \"$FIFO\" \"$QVL\"; echo \"EXIT=\$?\"; sleep 120"
tmux -L "$SOCK" set -g status off > /dev/null
send() { echo "$*" >&3; }

wait_for "Hit the highlighted key of your choice, or Esc to quit."
send 4e  # N
wait_for "Record Entry/Update Screen"
# F1 as ESC, then 5 ms later "OP": the help, not the Esc of the form.
send 1b +5 4f50
wait_for "Press any key to exit Help."
screen_text | grep -q "> CANCEL <" && fail "a split F1 was taken for Esc"
send 71  # q leaves the help
wait_gone "Press any key to exit Help."
# Down as ESC, then "[B": the next field takes the typing.
send 416e6e 1b +5 5b42 4c6565  # Ann, Down, Lee
wait_for "Lee"
screen_text | grep -q "> CANCEL <" && fail "a split Down was taken for Esc"
screen_text | grep -q "First: Ann " || fail "Ann not in the first field"
screen_text | grep -q "Last: Lee░" || fail "Lee not in the next field after a split Down"
# ESC, then x 150 ms later: Esc, whose bar comes up on Cancel; the x reaches nothing typed.
send 1b +150 78
wait_for "> CANCEL <"
screen_text | grep -q "Last: Leex" && fail "the x after a late ESC was typed into the field"
send 0d  # Enter: cancelled
wait_for "Hit the highlighted key of your choice, or Esc to quit."
# A lone Esc in the main menu ends qvl.
send 1b
wait_for "EXIT=0"
echo PASS

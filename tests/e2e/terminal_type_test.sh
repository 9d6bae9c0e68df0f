#!/usr/bin/env bash
# The terminal qvl is given: a type that cannot place the cursor is refused before anything is
# drawn; vt100 gets no key-reporting switches; keys do nothing while the terminal is too small;
# Alt with a letter is an Alt key the form ignores, while a lone Esc acts at once.
source "$(dirname "$0")/lib.sh"
cp "$SRC/data/zips.db" "$WORK/zips.db" 2>/dev/null || : > "$WORK/zips.db"

# A pane that runs qvl under TERM=$1, with what it sends recorded in $WORK/.bytes.
start_as() {
  rm -f "$WORK/.bytes" "$WORK/.stty-after"
  start_recorded "$WORK/.bytes" "stty -g > .stty-before; TERM=$1 \"$QVL\"; code=\$?; stty -g > .stty-after; (exit \$code)"
}

start_as dumb
wait_for "EXIT="
screen_text | grep -q '^qvl: cannot use the terminal type "dumb": it cannot place the cursor$' ||
  fail "no refusal for dumb"
screen_text | grep -q "^EXIT=1$" || fail "dumb: exit code not 1"
[ -e "$WORK/qvl.ini" ] && fail "dumb: qvl.ini made before the refusal"
expect_terminal_restored
# Only the message reached the terminal: no escape sequence at all.
grep -q $'\e' "$WORK/.bytes" && fail "dumb: escape sequences sent"

if infocmp vt100 >/dev/null 2>&1; then
  start_as vt100
  wait_for "Hit the highlighted key of your choice, or Esc to quit."
  keys Escape
  wait_for "EXIT="
  grep -qF $'\e[>4;1m' "$WORK/.bytes" && fail "vt100 was sent modifyOtherKeys"
  grep -qF $'\e[>1u' "$WORK/.bytes" && fail "vt100 was sent the kitty switch"
fi

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys x
wait_gone "Welcome"
# Too small: N (a new record) and Esc (quit) reach nothing underneath.
tmux -L "$SOCK" resize-window -t 0 -x 70 -y 20
wait_for "Please make the terminal at least 80 columns by 25 rows"
# The keys must be read while the terminal is still small: wait until qvl has read both bytes.
pid=$(qvl_pid)
read_bytes() { awk '/^rchar:/ { print $2 }' "/proc/$pid/io"; }
before=$(read_bytes)
keys N Escape
for _ in $(seq 1 200); do [ "$(read_bytes)" -ge $((before + 2)) ] && break; sleep 0.05; done
[ "$(read_bytes)" -ge $((before + 2)) ] || fail "qvl did not read the keys"
tmux -L "$SOCK" resize-window -t 0 -x 80 -y 25
wait_for "Hit the highlighted key of your choice, or Esc to quit."
screen_text | grep -q "Record Entry/Update Screen" && fail "a key acted while the terminal was too small"
screen_text | grep -q "EXIT=" && fail "Esc quit while the terminal was too small"

# Alt+x in the form: nothing typed, no bar; then a lone Esc opens the bar at once.
keys N
wait_for "Record Entry/Update Screen"
# The z after them shows when they have been taken: nothing typed between.
keys Ann M-x M-Q z
wait_for "First: Annz░"
screen_text | grep -q "> CANCEL <" && fail "Alt+x acted as Esc"
keys Escape
wait_for "> CANCEL <"
echo PASS

#!/usr/bin/env bash
# A 20-record book in the list browser: the window, End, PgUp, PgDn, type-ahead, Up and Down;
# Esc from the View/Edit and the Delete list leaves the book as it was and no list file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
shopt -s extglob
LIST="$WORK/~CTRTMP.\$\$\$"
: > "$WORK/zips.db"
i=0
for last in Abbott Baker Carter Davis Evans Fisher Green Harris Irwin Jones King Lewis Miller \
  Nelson Owens Parker Quinn Smith Snow Young; do
  i=$((i + 1))
  record "$(printf %05d $i)" "$last" Al
done > "$WORK/qvl.db"
cp "$WORK/qvl.db" "$WORK/book.before"

# The text of the highlighted list row: the one whose line starts in a colour of its own.
highlighted() {
  local r
  for r in $(seq 6 20); do
    if screen_colours | sed -n "${r}p" | grep -q $'│\e\\['; then
      local line
      line=$(row "$r")
      line=${line:3:17}
      echo "${line%%+( )}"
      return
    fi
  done
  echo "(none)"
}
expect_highlight() {
  local got
  for _ in $(seq 1 100); do
    got=$(highlighted)
    [ "$got" = "$1" ] && return 0
    sleep 0.05
  done
  fail "highlighted '$got', expected '$1'"
}

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
wait_gone "Welcome"
expect_row 1 2 "0020 Records"

keys e
wait_for " Select "
expect_row 1 32 "View/Edit Records"
expect_row 3 3 "┌────"
expect_row 3 36 " Select "
expect_row 4 4 "Name                                       City              St"
expect_row 4 76 "▲"
expect_row 6 4 "Abbott, Al                               : Springfield       IL │ 00001"
expect_row 20 4 "Owens, Al"
expect_row 20 76 "▼"
expect_row 22 4 " [ Esc = Quit ]"
expect_row 23 3 "└────"
expect_row 25 2 "Select a record using ↑↓ keys and hit [Enter]."
expect_highlight "Abbott, Al"
[ -f "$LIST" ] || fail "no list file while the list is shown"

keys End
expect_highlight "Young, Al"
expect_row 6 4 "Fisher, Al"
expect_row 19 76 "▓"
keys PPage
expect_highlight "Abbott, Al"
expect_row 6 4 "Abbott, Al"
keys NPage
expect_highlight "Young, Al"
expect_row 6 4 "Fisher, Al"
keys Home
expect_highlight "Abbott, Al"
keys s
expect_highlight "Smith, Al"
expect_row 6 4 "Fisher, Al"
keys n
expect_highlight "Snow, Al"
keys Down
expect_highlight "Young, Al"
keys Up Up
expect_highlight "Smith, Al"

keys Escape
wait_for "Esc to quit."
[ -e "$LIST" ] && fail "list file left after Esc"
cmp -s "$WORK/qvl.db" "$WORK/book.before" || fail "book changed by browsing"

keys l
wait_for " Select "
expect_row 1 33 "Delete a Record"
keys Escape
wait_for "Esc to quit."
[ -e "$LIST" ] && fail "list file left after Esc in Delete"
cmp -s "$WORK/qvl.db" "$WORK/book.before" || fail "book changed by leaving Delete"
expect_row 1 2 "0020 Records"

keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS

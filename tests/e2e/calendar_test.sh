#!/usr/bin/env bash
# C on a fixed date: the month's box and grid, today in its own colour, any key back to the
# menu with nothing left behind.
source "$(dirname "$0")/lib.sh"
need faketime
: > "$WORK/zips.db"
# The clock starts at a fixed moment and runs on from there.
cat > "$WORK/qvl-on-date" <<EOF2
#!/bin/sh
exec faketime -f '@1993-01-14 10:00:00' "$QVL"
EOF2
chmod +x "$WORK/qvl-on-date"
QVL="$WORK/qvl-on-date"
start_qvl
wait_for "Welcome"
# The key that closes the notice is the first choice.
keys c
wait_for "Press any key to quit."
expect_row 1 36 "Calendar"
expect_row 4 2 "┌─────────────────────────────────────────────┐"
expect_row 5 2 "│ January 1993"
expect_row 7 2 "│   Sun   Mon   Tue   Wed   Thu   Fri   Sat   │"
expect_row 8 4 "┌─────┼─────┼─────┼─────┼─────┼─────┼─────┐"
expect_row 9 4 "│     │     │     │     │     │ 1   │ 2   │"
expect_row 13 4 "│ 10  │ 11  │ 12  │ 13  │ 14  │ 15  │ 16  │"
expect_row 19 4 "│ 31  │     │     │     │     │     │     │"
expect_row 20 4 "└─────┴─────┴─────┴─────┴─────┴─────┴─────┘"
expect_row 21 2 "└─────────────────────────────────────────────┘"
# Today's number alone has a colour change around it in its row.
row13=$(screen_colours | sed -n 13p)
today=$(printf '%s' "$row13" | grep -o $'\e\\[[0-9;]*m14\e' | wc -l)
[ "$today" -eq 1 ] || fail "the 14th is not set apart: $row13"
printf '%s' "$row13" | grep -q $'\e\\[[0-9;]*m13\e' && fail "the 13th is highlighted too"
# F9 is one key: its scan code must not reach the menu as "C" and open the calendar again.
keys F9
wait_for "Hit the highlighted key of your choice, or Esc to quit."
sleep 0.3
screen_text | grep -q "Press any key to quit." && fail "F9's scan code reopened the calendar"
keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS

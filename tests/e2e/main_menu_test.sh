#!/usr/bin/env bash
# A fresh folder: the main screen, three book switches, Esc, the banner and exit code 0.
source "$(dirname "$0")/lib.sh"
: > "$WORK/zips.db"
start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
wait_gone "Welcome"
[ -f "$WORK/qvl.ini" ] || fail "qvl.ini not created"
grep -q $'^QVLFILE=qvl.db\r$' "$WORK/qvl.ini" || fail "defaults missing in qvl.ini"

expect_row 1 2 "0000 Records │"
expect_row 1 30 "Quorvel - Version 1.0"
expect_row 1 63 "│ "
expect_row 2 1 "Quorvel & Quorvel & "
expect_row 5 8 "Enter New Names"
expect_row 7 8 "View and Edit Names"
expect_row 9 8 "Delete a Name"
expect_row 11 8 "Search for Names"
expect_row 12 5 "────────────────────────────────"
expect_row 13 8 "Look Up Area and Zip Codes"
expect_row 15 8 "Switch to another Database"
expect_row 17 8 "Print an Address Book"
expect_row 19 8 "Display a Calendar"
expect_row 21 8 "Setup QVL"
expect_row 7 54 "Current Database"
expect_row 8 54 "────────────────"
expect_row 9 53 "Quorvel"
expect_row 25 2 "Hit the highlighted key of your choice, or Esc to quit."
# The hot-key letters stand in a colour of their own.
screen_colours | sed -n 5p | grep -q $'\e\\[[0-9;]*m'"N"$'\e' || fail "hot key N not highlighted"

keys D
wait_for " Business Records"
expect_row 9 53 " Business Records"
keys d
wait_for "   Misc Records"
expect_row 9 53 "   Misc Records"
keys D
wait_for "Quorvel        "
expect_row 9 53 "Quorvel"
grep -q $'^CURRENTFILE=qvl.db\r$' "$WORK/qvl.ini" || fail "currentfile not back at qvl.db"

keys Escape
wait_for "EXIT=0"
expect_row 1 1 " Quorvel"
expect_row 1 55 "Thanks for using Quorvel."
expect_terminal_restored
echo PASS

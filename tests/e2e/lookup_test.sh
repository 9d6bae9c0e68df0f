#!/usr/bin/env bash
# The lookup screen from the main menu: a state, an area code and a ZIP, one per visit.
source "$(dirname "$0")/lib.sh"
cp "$SRC/data/zips.db" "$WORK/zips.db"
start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."

keys a
wait_for "Enter the State, Area Code or Zip Code"
expect_row 1 22 "Area Code, State and Zip Code Lookup"
expect_row 25 2 'Enter State ("FL"), Area Code ("904") or Zip Code ("32241").  Esc to quit.'
keys fl Enter
wait_for "The Area Codes for"
expect_row 7 6 'The Area Codes for "FL" are'
expect_row 8 6 "305, 407, 813 and 904."
expect_row 25 2 "Press any key to quit.   Area Codes are valid as of April 1993."
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."

keys A
wait_for "Enter the State, Area Code or Zip Code"
keys 212 Enter
wait_for "The State for Area Code 212 is: NY"
keys x
wait_for "Hit the highlighted key of your choice, or Esc to quit."

keys A
wait_for "Enter the State, Area Code or Zip Code"
keys Escape
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys Escape
wait_for "EXIT=0"
echo PASS

#!/usr/bin/env bash
# The setup screen: COM2 chosen from the list fills its base address and Ok stores both;
# the next visit shows them; Cancel stores nothing.
source "$(dirname "$0")/lib.sh"
: > "$WORK/zips.db"
start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."

keys u
wait_for "Setup Screen"
wait_for "Use the ↑↓ keys to choose"
expect_row 5 3 "COM (modem) port:"
expect_row 7 3 "COM port base add"  # the rest is under the list
expect_row 13 3 "- If you don't have a modem, choose \"none\" for COM port."
keys Down Down Enter
wait_for "Hit Tab and Shift+Tab to move."
expect_row 5 21 "COM2"
keys Enter
sleep 0.2
expect_row 7 26 '$02F8'
keys Enter
wait_for "Use Tab to move from Ok to Cancel"
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
grep -q $'^COMPORT=2\r$' "$WORK/qvl.ini" || fail "comport not stored"
grep -q $'^BASEADDRESS=$02F8\r$' "$WORK/qvl.ini" || fail "baseaddress not stored"
cp "$WORK/qvl.ini" "$WORK/before.ini"

# The stored settings stand in their fields; choosing "none" and cancelling changes nothing.
keys U
wait_for "Setup Screen"
wait_for "Use the ↑↓ keys to choose"
expect_row 7 26 '$02F8'
keys Enter
wait_for "Hit Tab and Shift+Tab to move."
keys Escape
wait_for "Use Tab to move from Ok to Cancel"
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
cmp -s "$WORK/qvl.ini" "$WORK/before.ini" || fail "Cancel changed qvl.ini"
keys Escape
wait_for "EXIT=0"
echo PASS

#!/usr/bin/env bash
# No zips.db: the error on a cleared screen and exit code 255.
source "$(dirname "$0")/lib.sh"
start_qvl
wait_for "EXIT="
expect_row 1 1 "Error! Cannot find Zip Code database: ZIPS.DB"
screen_text | grep -q "^EXIT=255$" || fail "exit code not 255"
[ -f "$WORK/qvl.ini" ] || fail "qvl.ini not created"
expect_terminal_restored
echo PASS

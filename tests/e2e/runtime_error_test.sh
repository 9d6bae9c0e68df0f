#!/usr/bin/env bash
# qvl.ini cannot be rewritten (a directory stands where its work file goes): the run-time
# error on the normal screen, its number as the exit code, the old qvl.ini unchanged.
source "$(dirname "$0")/lib.sh"
: > "$WORK/zips.db"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvlbus.db\r\n' > "$WORK/qvl.ini"
cp "$WORK/qvl.ini" "$WORK/before.ini"
mkdir "$WORK/qvl.tmp"
start_qvl
wait_for "EXIT="
screen_text | grep -q "^Runtime error 5 at create qvl.tmp" || fail "no run-time error text"
screen_text | grep -q "^EXIT=5$" || fail "exit code not 5"
cmp -s "$WORK/qvl.ini" "$WORK/before.ini" || fail "qvl.ini changed"
# The terminal is back in its normal mode: a line typed now echoes.
keys "echo back" Enter
wait_for "echo back"
expect_terminal_restored
echo PASS

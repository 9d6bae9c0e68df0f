#!/usr/bin/env bash
# A COM2 device that does not exist: dialing stops with the run-time error on a restored
# terminal, and neither qvl.ini nor the book is touched by it.
source "$(dirname "$0")/lib.sh"
: > "$WORK/zips.db"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nCOMPORT=2\r\nBASEADDRESS=$02F8\r\nCOM1=/dev/null\r\nCOM2=%s\r\n' "$WORK/no-modem/ttyUSB7" > "$WORK/qvl.ini"
head -c 1340 /dev/zero | tr '\0' 'A' > "$WORK/qvl.db"
cp "$WORK/qvl.db" "$WORK/before.db"

start_qvl
wait_for "0002 Records"
keys N
wait_for "Record Entry/Update Screen"
cp "$WORK/qvl.ini" "$WORK/before.ini"
keys F2
wait_for "Phone number to dial:"
keys Enter
wait_for "EXIT="
# The message is longer than a row of the pane.
screen_text | tr -d '\n' | grep -qF "Runtime error 2 at open $WORK/no-modem/ttyUSB7 (No such file or directory)" \
  || fail "no run-time error text"
screen_text | grep -q "^EXIT=2$" || fail "exit code not the error number"
cmp -s "$WORK/qvl.ini" "$WORK/before.ini" || fail "qvl.ini changed"
cmp -s "$WORK/qvl.db" "$WORK/before.db" || fail "the book changed"
keys "echo back" Enter
wait_for "echo back"
expect_terminal_restored
echo PASS

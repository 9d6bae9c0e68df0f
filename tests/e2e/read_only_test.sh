#!/usr/bin/env bash
# Read-only files, whoever runs the program (root included): a read-only book counts and lists
# its records, and a new record for it stops with the run-time error naming it, the book and
# qvl.ini as they were; a read-only zips.db is accepted; a read-only qvl.ini stops the start.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
BOOK="$WORK/qvl.db"
: > "$WORK/zips.db"
chmod 444 "$WORK/zips.db"
{
  record 00001 Adams Al
  record 00002 Lee Ann
  record 00003 Moss Bo
} > "$BOOK"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=4\r\n' > "$WORK/qvl.ini"
chmod 444 "$BOOK"
cp -p "$BOOK" "$WORK/before.db"

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
expect_row 1 2 "0003 Records"
keys x
wait_gone "Welcome"
keys e
wait_for " Select "
screen_text | grep -q "Lee, Ann" || fail "the read-only book's records are not listed"
keys Escape
wait_for "Hit the highlighted key of your choice, or Esc to quit."

keys N
wait_for "Record Entry/Update Screen"
cp "$WORK/qvl.ini" "$WORK/before.ini"  # as it stands once the form has taken its number
keys Cy Tab Nash C-j
wait_for ">   OK   <"
keys Enter
wait_for "EXIT="
screen_text | grep -q "^Runtime error 5 at replace qvl.db (read-only)" || fail "no run-time error naming the book"
screen_text | grep -q "^EXIT=5$" || fail "exit code not 5"
cmp -s "$BOOK" "$WORK/before.db" || fail "the read-only book changed"
cmp -s "$WORK/qvl.ini" "$WORK/before.ini" || fail "qvl.ini changed by the refused change"
[ "$(stat -c %a "$BOOK")" = 444 ] || fail "the book's permissions changed"
ls "$WORK" | grep -q '\$\$\$' && fail "a work file was left: $(ls "$WORK")"
expect_terminal_restored

# A read-only qvl.ini: the start stops naming it and leaves it as it was.
# A fresh socket: a server still shutting down on the old one would refuse the new session.
tmux -L "$SOCK" kill-server
SOCK="$SOCK-ini"
chmod 444 "$WORK/qvl.ini"
cp -p "$WORK/qvl.ini" "$WORK/before.ini"
start_qvl
wait_for "EXIT="
screen_text | grep -q "^Runtime error 5 at replace qvl.ini (read-only)" || fail "no run-time error naming qvl.ini"
screen_text | grep -q "^EXIT=5$" || fail "exit code not 5"
cmp -s "$WORK/qvl.ini" "$WORK/before.ini" || fail "the read-only qvl.ini changed"
echo PASS

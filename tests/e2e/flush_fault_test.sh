#!/usr/bin/env bash
# A fault after the book took its new copy's name (the folder's flush fails with EIO) is told
# as what it is: the change is in the book but may not be safe on disk yet. An import exits 1
# with that sentence and the book holds every contact; the screen's New stops with a run-time
# error saying the record is in the book, and it is.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
need_strace -e inject=fsync:error=EIO:when=1000
cp "$SRC/data/zips.db" "$WORK/zips.db"
cd "$WORK"
# A search without a match (exit 1) makes the settings with their defaults.
"$QVL" search x 2>/dev/null || [ $? = 1 ]
REAL_QVL=$QVL
# qvl with the nth fsync failing.
faulty() { strace -f -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when="$1" "$REAL_QVL" "${@:2}"; }

# The import's fsyncs: its work file, the folder once the backup (an empty one: the book is not
# there yet) has its name, then the folder after the rename. The backup's flush failing stops
# the import before the book changes.
printf 'Last\r\nAdams\r\nBrown\r\n' > n.csv
code=0
faulty 2 import n.csv 2>err || code=$?
[ "$code" = 1 ] || fail "import with the backup's flush failing: exit $code"
grep -q "^qvl: Runtime error 101 at flush qvl.db~ (Input/output error)$" err || fail "import's stop at the backup: $(cat err)"
[ ! -s qvl.db ] || fail "the book changed though its backup was not safe"
ls | grep -q '\$' && fail "work file left: $(ls)"
code=0
faulty 3 import n.csv 2>err || code=$?
[ "$code" = 1 ] || fail "import with the folder's flush failing: exit $code"
grep -q "^qvl: Runtime error 101 at flush \. (Input/output error; the change is in qvl.db, but it may not be safe on disk yet)$" err ||
  fail "import's stop: $(cat err)"
[ "$(book_numbers qvl.db | tr '\n' ' ')" = "00001 00002 " ] || fail "the book lacks the contacts"
ls | grep -q '\$' && fail "work file left: $(ls)"

# The screen: New takes a number (qvl.ini: its work file, the folder), then stores the record
# (the book's work file, the folder with its backup, the folder with the book); start-up leaves
# qvl.ini alone, as it already names the personal book as the current one: the fifth fsync.
cat > qvl-faulty <<EOS
#!/bin/sh
exec strace -f -o /dev/null -e trace=fsync -e inject=fsync:error=EIO:when=5 "$REAL_QVL"
EOS
chmod +x qvl-faulty
QVL="$WORK/qvl-faulty"
start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys x
wait_gone "Welcome"
keys N
wait_for "Record Entry/Update Screen"
keys Tab Clark
wait_for "Last: Clark"
keys C-j
wait_for ">   OK   <"
keys Enter
wait_for "EXIT=101"
screen_text | grep -qF "Runtime error 101 at flush . (Input/output error; the record is in qvl.db" || fail "screen's stop"
[ "$(book_numbers qvl.db | tr '\n' ' ')" = "00001 00002 00003 " ] || fail "the record is not in the book"

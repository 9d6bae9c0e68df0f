#!/usr/bin/env bash
# Editing, deleting and searching on the real binary: a renamed contact moves to its new place
# in the book under its number; Delete answered N leaves the book byte for byte, Y removes the
# one picked; a search with several matches lists them, one with a single match opens it at
# once, one without matches returns and leaves the empty list.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
LIST="$WORK/~CTRTMP.\$\$\$"
BOOK="$WORK/qvl.db"
: > "$WORK/zips.db"
{
  record 00001 Adams Al
  record 00002 Lee Ann "Blacksmith Inc"
  record 00003 Moss Bo "" Boston MA USA
  record 00004 Smith Cy
} > "$BOOK"
numbers() { book_numbers "$BOOK" | tr '\n' ' '; }
expect_numbers() { [ "$(numbers)" = "$1" ] || fail "book holds '$(numbers)', expected '$1'"; }
save() {
  keys C-j
  wait_for ">   OK   <"
  keys Enter
  menu
}

start_qvl
menu
keys x
wait_gone "Welcome"

# Adams becomes Young: same number, now last in the book.
keys e
wait_for " Select "
keys Enter
wait_for "Record Entry/Update Screen"
expect_row 2 2 "Record # 00001"
keys Tab Home Delete Delete Delete Delete Delete Young
wait_for "Last: Young"
save
expect_numbers "00002 00003 00004 00001 "
[ -e "$LIST" ] && fail "list file left after editing"
expect_row 1 2 "0004 Records"

# Delete: N keeps the book byte for byte, Y removes the picked one.
cp "$BOOK" "$WORK/book.before"
keys l
wait_for " Select "
keys Down Enter
wait_for "Are You Sure?"
keys n
menu
cmp -s "$BOOK" "$WORK/book.before" || fail "book changed after answering N"
keys l
wait_for " Select "
keys Down Enter
wait_for "Are You Sure?"
keys y
menu
expect_numbers "00002 00004 00001 "
expect_row 1 2 "0003 Records"
[ -e "$LIST" ] && fail "list file left after deleting"

# Several matches (Smith in Last, Blacksmith in Company) are listed in book order.
cp "$BOOK" "$WORK/book.before"
keys s
wait_for "Name (or part of one) to match?"
expect_row 1 31 "Search for Records"
expect_row 25 2 "Partial name to match in first, last, company or country.  Case insensitive."
keys smi Enter
wait_for " Select "
expect_row 6 4 "Lee, Ann"
expect_row 7 4 "Smith, Cy"
expect_row 8 4 "                    "
keys Escape
menu
[ -e "$LIST" ] && fail "list file left after Esc in the search's list"
cmp -s "$BOOK" "$WORK/book.before" || fail "book changed by a search left with Esc"

# A single match opens at once; a changed first name is saved in its place.
keys s
wait_for "Name (or part of one) to match?"
keys young Enter
wait_for "Record Entry/Update Screen"
expect_row 2 2 "Record # 00001"
keys End BSpace BSpace Bo
wait_for "First: Bo"
save
expect_numbers "00002 00004 00001 "
[ "$(dd if="$BOOK" bs=1 skip=$((2 * 670 + 15)) count=3 status=none)" = $'\x02Bo' ] ||
  fail "first name not saved"

# No match: back to the menu at once; the empty list stays.
keys s
wait_for "Name (or part of one) to match?"
keys zzz Enter
menu
[ -f "$LIST" ] && [ ! -s "$LIST" ] || fail "no empty list file after a search without matches"

keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS

#!/usr/bin/env bash
# New contacts on the real binary with the shipped zips.db: one typed with the ZIP fill-in and a
# country from the list, saved and checked in the book's bytes and the menu's count; one
# cancelled, which leaves the book and qvl.ini as they were and gives its number back; one
# typed after zips.db was damaged, which fills nothing and stops nothing.
source "$(dirname "$0")/lib.sh"
cp "$SRC/data/zips.db" "$WORK/zips.db"
BOOK="$WORK/qvl.db"

# The bytes of a field as hex: offset, size in the record.
field() { dd if="$BOOK" bs=1 skip="$1" count="$2" 2>/dev/null | od -An -v -tx1 | tr -s ' \n' ' '; }
# A field as it should be stored: the length byte, the text, zeros to the capacity.
stored() {  # text, capacity
  local bytes
  bytes=$(printf '%s' "$1" | od -An -v -tx1 | tr -s ' \n' ' ')
  printf ' %02x%s' "${#1}" "${bytes% }"
  for ((i = ${#1}; i < $2; i++)); do printf ' 00'; done
  printf ' '
}
expect_field() {  # name, offset, capacity, text
  [ "$(field "$2" $(($3 + 1)))" = "$(stored "$4" "$3")" ] || fail "$1 at $2: '$(field "$2" $(($3 + 1)))'"
}

start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys x  # ends the welcome notice; not a hot key
wait_gone "Welcome"
today=$(date +%m/%d/%y)

keys N
wait_for "Record Entry/Update Screen"
expect_row 2 2 "Record # 00001"
expect_row 2 58 "Contact Date: $today"
expect_row 3 3 "First: ░░░░░░░░░░░░░░░░░░░░"
expect_row 3 33 "Last: ∙∙∙"
expect_row 7 3 "City: ∙"
expect_row 7 37 "State: ∙∙"
expect_row 7 49 "Zip: ∙∙∙∙∙∙∙∙∙∙"
expect_row 11 1 "────────────────────────────────────────────────────────────────────────────────"
expect_row 23 20 "    Ok    ▄"
expect_row 24 2 "F1 for Help"
expect_row 24 70 "F2 to Dial"
expect_row 25 2 "Hit Tab and Shift+Tab to move.  Hit Ctrl+Enter to Save or Cancel."

keys Ann Tab Lee Tab Acme
wait_for "Company: Acme"
# The help, and back to the same cell.
keys F1
wait_for "Press any key to exit Help."
keys q
wait_gone "Press any key to exit Help."
keys " Inc" C-z 12345-6789 Enter
wait_for "Schenectady"
[ "$(row 4)" = "  Company: Acme Inc" ] || fail "Company not left as Acme Inc"
expect_row 7 9 "Schenectady∙"
expect_row 7 44 "NY"
expect_row 7 54 "12345-6789"
# Country's turn: the list drops down; the fourth item is England.
wait_for "(none)"
keys Down Down Down Enter
wait_for "Country: England"
keys Enter 555-1234 C-j
wait_for ">   OK   <"
keys Enter
wait_for "0001 Records"

[ "$(stat -c %s "$BOOK")" = 670 ] || fail "book is $(stat -c %s "$BOOK") bytes"
expect_field RecordNo 0 5 "00001"
expect_field ContactDate 6 8 "$today"
expect_field First 15 20 "Ann"
expect_field Last 36 40 "Lee"
expect_field Company 77 60 "Acme Inc"
expect_field Address1 138 60 ""
expect_field City 260 25 "Schenectady"
expect_field State 286 2 "NY"
expect_field Zip 289 10 "12345-6789"
expect_field Country 300 25 "England"
expect_field Phone1 326 25 "555-1234"
expect_field OtherDate 659 10 ""
grep -q $'^NEXTNUMBER=2\r$' "$WORK/qvl.ini" || fail "nextnumber not 2"

# Cancelled after typing: nothing written, the number given back.
cp "$BOOK" "$WORK/book.before"
cp "$WORK/qvl.ini" "$WORK/ini.before"
keys N
wait_for "Record # 00002"
keys Zed Tab Young Escape
wait_for "> CANCEL <"
keys Enter
wait_for "0001 Records"
cmp -s "$BOOK" "$WORK/book.before" || fail "book changed by a cancelled record"
cmp -s "$WORK/qvl.ini" "$WORK/ini.before" || fail "qvl.ini changed by a cancelled record"

# zips.db damaged while qvl runs: City and State stay empty and the record is saved.
head -c 10 "$SRC/data/zips.db" > "$WORK/zips.db"
keys N
wait_for "Record # 00002"
keys Bo Tab Zed C-z 12345 Enter
# Nothing found: the cursor goes on in the empty City.
wait_for "City: ░"
expect_row 7 9 "░░░░░░░░░░░░░░░░░░░░░░░░░   State: ∙∙   Zip: 12345"
keys C-j
wait_for ">   OK   <"
keys Enter
wait_for "0002 Records"
# Zed sorts after Lee: the new record is the second.
[ "$(stat -c %s "$BOOK")" = 1340 ] || fail "book is $(stat -c %s "$BOOK") bytes"
expect_field "second RecordNo" 670 5 "00002"
expect_field "second City" $((670 + 260)) 25 ""
expect_field "second State" $((670 + 286)) 2 ""
expect_field "second Zip" $((670 + 289)) 10 "12345"

keys Escape
wait_for "EXIT=0"
expect_terminal_restored
echo PASS

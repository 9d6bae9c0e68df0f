#!/usr/bin/env bash
# qvl undo after each kind of change (New, Edit and Delete in the screen, an import, a sync):
# the book comes back byte for byte and says so in one line, the changed book becomes the
# backup, and a second undo redoes the change; the record counter never moves back. A dry run
# names the contacts and writes nothing; beside the screen program undo exits 75; nothing to
# undo exits 1 saying why. Without hard links a change goes through without a backup, saying so.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
cp "$SRC/data/zips.db" "$WORK/zips.db"
cd "$WORK"

fresh() {  # a folder whose book holds Adams and Brown, made by an import
  rm -rf qvl.* cards
  printf 'Last,First\r\nAdams,Ann\r\nBrown,Bo\r\n' | "$QVL" import --format csv - 2>/dev/null || fail "fresh import"
}
change_new() { screen_run N "Record Entry/Update Screen" "Tab Clark" "Last: Clark" C-j ">   OK   <" Enter "Esc to quit."; }
change_edit() {
  screen_run e " Select " Enter "Record Entry/Update Screen" "Tab End Z" "Last: AdamsZ" C-j ">   OK   <" Enter "Esc to quit."
}
change_delete() { screen_run l " Select " Enter "Are You Sure?" y "Esc to quit."; }
change_import() { printf 'Last\r\nClark\r\nDavis\r\n' | "$QVL" import --format csv - 2>/dev/null; }
change_sync() {  # the first sync carries the book out; a card from the phone comes in with the second
  mkdir cards && "$QVL" sync cards 2>/dev/null || fail "first sync"
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Clark;Cy;;;\r\nFN:Cy Clark\r\nEND:VCARD\r\n' > cards/phone-1.vcf
  "$QVL" sync cards 2>/dev/null
}

# change | contacts after it
while read -r kind after; do
  fresh
  change_"$kind" || fail "$kind: the change failed"
  cp qvl.db .before-undo
  counter=$(grep NEXTNUMBER qvl.ini)
  "$QVL" undo 2> err || fail "$kind: undo: $(cat err)"
  [ "$(cat err)" = "undo qvl.db: back to 2 contacts (was $after)" ] || fail "$kind: undo said: $(cat err)"
  [ "$(book_numbers qvl.db | tr '\n' ' ')" = "00001 00002 " ] || fail "$kind: the book did not come back"
  cmp -s qvl.db~ .before-undo || fail "$kind: the changed book is not the backup"
  [ "$(grep NEXTNUMBER qvl.ini)" = "$counter" ] || fail "$kind: the counter moved: $(grep NEXTNUMBER qvl.ini)"
  "$QVL" undo 2> err || fail "$kind: second undo: $(cat err)"
  cmp -s qvl.db .before-undo || fail "$kind: a second undo did not redo the change"
done <<'EOF'
new 3
edit 2
delete 1
import 4
sync 3
EOF

# After the undo of the sync, the next sync gives the phone's contact back to the book: its card
# was in the folder before, so it is not deleted from there.
"$QVL" undo 2>/dev/null
"$QVL" sync cards 2> err || fail "sync after the undo: $(cat err)"
[ -f cards/phone-1.vcf ] || fail "the sync after the undo deleted the phone's card"
grep -qa Clark qvl.db || fail "the phone's contact did not come back to the book: $(cat err)"

# The cards kept beside the book go back with it: after the undo of an import that kept a new
# card for a contact that had one, export gives the card from before; the redo gives the new.
card() { printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann;;;\r\nFN:Ann Adams\r\nEMAIL:%s\r\nEND:VCARD\r\n' "$1"; }
rm -rf qvl.* cards
card ann@old.example | "$QVL" import - 2>/dev/null || fail "cards: first import"
{ card ann@new.example; printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Brown;Bo;;;\r\nEMAIL:bo@example.org\r\nEND:VCARD\r\n'; } |
  "$QVL" import --add - 2>/dev/null || fail "cards: second import"
"$QVL" undo 2>/dev/null || fail "cards: undo"
[ "$("$QVL" export 2>/dev/null | grep '^EMAIL')" = "$(printf 'EMAIL:ann@old.example\r')" ] ||
  fail "cards: after the undo export gave: $("$QVL" export 2>/dev/null | grep '^EMAIL')"
"$QVL" undo 2>/dev/null || fail "cards: redo"
[ "$("$QVL" export 2>/dev/null | grep -c '^EMAIL:\(ann@old\|ann@new\|bo@\)')" = 3 ] ||
  fail "cards: after the redo export gave: $("$QVL" export 2>/dev/null | grep '^EMAIL')"

# A number taken back is not given again: New after the undo of New takes the next one.
fresh
change_new
"$QVL" undo 2>/dev/null
change_new
[ "$(book_numbers qvl.db | tr '\n' ' ')" = "00001 00002 00004 " ] || fail "New after undo: $(book_numbers qvl.db | tr '\n' ' ')"

# A dry run names the contacts and changes no file.
fresh
printf 'Last,First\r\nClark,Cy\r\n' | "$QVL" import --format csv - 2>/dev/null
state() { find . -maxdepth 1 -name 'qvl*' -printf '%f %s %i %T@\n' | sort; }
before=$(state)
"$QVL" undo --dry-run > out 2> err || fail "dry run: $(cat err)"
[ "$(cat out)" = "would go: Cy Clark" ] || fail "dry run listed: $(cat out)"
[ "$(cat err)" = "dry run: undo qvl.db: back to 2 contacts (was 3)" ] || fail "dry run said: $(cat err)"
[ "$(state)" = "$before" ] || fail "the dry run changed the folder"

# Beside the screen program: exit 75 and nothing done.
tmux -L "$SOCK" kill-server 2>/dev/null || true
SOCK="qvl-e2e-$$-beside"
start_qvl
menu
code=0
"$QVL" undo 2> err || code=$?
[ "$code" = 75 ] && [ "$(cat err)" = "qvl: Quorvel is running in this folder; try again later" ] ||
  fail "undo beside the screen: exit $code: $(cat err)"
[ "$(state)" = "$before" ] || fail "undo beside the screen changed the folder"
keys Escape
wait_for "EXIT=0"

# Nothing to undo: a book that has not changed since it was made, and a backup that is a link.
rm -f qvl.db~
code=0
"$QVL" undo 2> err || code=$?
[ "$code" = 1 ] && [ "$(cat err)" = "qvl: nothing to undo: qvl.db has no backup (qvl.db~): it has not changed since it was made" ] ||
  fail "nothing to undo: exit $code: $(cat err)"
"$QVL" undo --book business 2> err && fail "undo of a business book never made"
grep -q "^qvl: nothing to undo: qvlbus.db" err || fail "business: $(cat err)"
"$QVL" undo --help | grep -q '^usage: qvl \[-C FOLDER\] undo \[--book B\] \[--dry-run\]$' || fail "undo --help"
code=0
"$QVL" undo --dry-run=yes 2>/dev/null || code=$?
[ "$code" = 2 ] || fail "a bad option: exit $code"
# A file system that makes no hard links (link refused with EPERM, as FAT refuses it): the
# import goes through, says once that no backup was kept, and leaves none of an older change.
if command -v strace >/dev/null && strace -o /dev/null -e inject=link:error=EPERM true 2>/dev/null; then
  fresh
  printf 'Last\r\nClark\r\nDavis\r\n' | strace -f -o /dev/null -e trace=link -e inject=link:error=EPERM \
    "$QVL" import --format csv - 2> err || fail "import without hard links: $(cat err)"
  [ "$(grep -c 'no backup was kept' err)" = 1 ] &&
    grep -qx "qvl: no backup was kept for qvl undo: the folder's file system makes no hard links" err ||
    fail "no word of the backup: $(cat err)"
  [ "$(book_numbers qvl.db | wc -l)" = 4 ] && [ ! -e qvl.db~ ] || fail "the import without hard links: $(ls)"
  "$QVL" undo 2> err && fail "an undo without a backup succeeded"
fi
echo PASS

#!/usr/bin/env bash
# Links planted in the folder are never followed out of it: at every work file's name, the
# lock's and the backup's, an import, a sync (one that keeps the cards it removes too, and the
# cards beside the records), an edit, a deletion and an undo (one that puts cards back too)
# leave the file outside byte for byte with its mode, and the folder's files old or new. A
# book, qvl.ini, sync state or kept cards file that is a link is
# changed where the link leads and stays a link; a link leading nowhere stops the change naming
# it.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
OUT="$WORK/outside"
mkdir -p "$OUT"
F="$WORK/f"

victim_ok() {  # the outside file as planted
  [ "$(tr -d '\0' < "$OUT/victim")" = SECRET ] && [ "$(stat -c %s "$OUT/victim")" = 6 ] && [ "$(stat -c %a "$OUT/victim")" = 600 ] ||
    fail "$1: the outside file changed: mode $(stat -c %a "$OUT/victim"), $(stat -c %s "$OUT/victim") bytes"
}
fresh() {  # a folder with zips.db, qvl.ini and one contact
  rm -rf "$F" && mkdir "$F" && cp "$SRC/data/zips.db" "$F/zips.db"
  printf SECRET > "$OUT/victim" && chmod 600 "$OUT/victim"
  (cd "$F" && { "$QVL" search x >/dev/null 2>&1 || [ $? = 1 ]; } && printf 'Last\r\nAdams\r\n' | "$QVL" import --format csv - 2>/dev/null)
}
import_one() { (cd "$F" && printf 'Last\r\nMoss\r\n' | "$QVL" import --format csv - >"$WORK/out" 2>"$WORK/err"); }

# Every work file's name and the lock, for an import (the book's and the settings' work files,
# the backup and its work file).
for name in 'qvl.$$$' 'qvl.tmp' 'qvl.lck' '~CTRTMP.$$$' '~CTRCUS.$T$' 'qvl.db~' 'qvl.db~$'; do
  fresh
  ln -sfn "$OUT/victim" "$F/$name"
  import_one || fail "import beside a link at $name: $(cat "$WORK/err")"
  victim_ok "import, link at $name"
  [ -f "$F/qvl.db" ] && [ ! -L "$F/qvl.db" ] || fail "qvl.db is no longer a plain file ($name)"
  [ -f "$F/qvl.db~" ] && [ ! -L "$F/qvl.db~" ] && [ "$(book_numbers "$F/qvl.db~" | wc -l)" = 1 ] ||
    fail "the backup is not the book before the import ($name)"
  [ "$(book_numbers "$F/qvl.db" | wc -l)" = 2 ] || fail "import beside $name did not store the contact"
done

# The cards kept beside the records: a link at the cards' work file is not followed, and a
# cards file kept elsewhere behind a link changes where it leads and stays a link.
import_card() {
  (cd "$F" && printf 'BEGIN:VCARD\r\nN:%s;Al\r\nEMAIL:al@card.example\r\nEND:VCARD\r\n' "$1" |
    "$QVL" import --format vcard - >"$WORK/out" 2>"$WORK/err")
}
fresh
ln -sfn "$OUT/victim" "$F/qvl.crd\$"
import_card Card || fail "import beside a link at qvl.crd\$: $(cat "$WORK/err")"
victim_ok "import, link at qvl.crd\$"
[ -f "$F/qvl.crd" ] && [ ! -L "$F/qvl.crd" ] && [ ! -e "$F/qvl.crd\$" ] || fail "the cards were not kept beside the book"
mv "$F/qvl.crd" "$OUT/real.crd" && ln -s ../outside/real.crd "$F/qvl.crd"
import_card Second || fail "import beside linked cards: $(cat "$WORK/err")"
[ -L "$F/qvl.crd" ] || fail "the cards' link was replaced by a file"
[ "$(grep -ac 'EMAIL:al@card' "$OUT/real.crd")" = 2 ] || fail "the linked cards' target was not changed"
rm -f "$OUT/real.crd"

# A book and a qvl.ini kept elsewhere behind links: the targets change, the links stay.
fresh
mv "$F/qvl.db" "$OUT/real.db" && ln -s ../outside/real.db "$F/qvl.db"
mv "$F/qvl.ini" "$OUT/real.ini" && ln -s "$OUT/real.ini" "$F/qvl.ini"
import_one || fail "import into a linked book: $(cat "$WORK/err")"
[ -L "$F/qvl.db" ] && [ -L "$F/qvl.ini" ] || fail "a link was replaced by a file"
[ "$(book_numbers "$OUT/real.db" | wc -l)" = 2 ] || fail "the linked book's target was not changed"
grep -q '^NEXTNUMBER=3' "$OUT/real.ini" || fail "the linked settings' target was not changed"
[ "$(book_numbers "$OUT/real.db~" | wc -l)" = 1 ] || fail "the linked book's backup is not beside its target"
ls "$OUT" | grep -qv '^real\.\(db\|ini\|db~\)$\|^victim$' && fail "work file left outside: $(ls "$OUT")"

# The undo of the linked book: the target and its backup beside it change places, the link
# stays; links at the undo's work files (exchanged by links where renameat2 is refused) and a
# backup that is a link are never followed.
undo_in() { (cd "$F" && "$QVL" undo "$@" >"$WORK/out" 2>"$WORK/err"); }
undo_in || fail "undo of a linked book: $(cat "$WORK/err")"
[ -L "$F/qvl.db" ] && [ "$(book_numbers "$OUT/real.db" | wc -l)" = 1 ] && [ "$(book_numbers "$OUT/real.db~" | wc -l)" = 2 ] ||
  fail "the undo did not trade the linked book with its backup"
fresh
import_one
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  for name in 'qvl.db~$' 'qvl.$$$'; do ln -sfn "$OUT/victim" "$F/$name"; done
  (cd "$F" && strace -f -o /dev/null -e inject=renameat2:error=EINVAL "$QVL" undo >"$WORK/out" 2>"$WORK/err") ||
    fail "undo by links beside planted links: $(cat "$WORK/err")"
  victim_ok "undo by links"
  [ "$(book_numbers "$F/qvl.db" | wc -l)" = 1 ] && [ ! -L "$F/qvl.db~" ] || fail "the undo by links did not take"
  ! ls -A "$F" | grep -q '\$$' || fail "work file left: $(ls -A "$F")"
fi
rm "$F/qvl.db~" && ln -s "$OUT/victim" "$F/qvl.db~"
undo_in && fail "undo with a link for a backup succeeded"
grep -q "^qvl: nothing to undo: qvl.db~ is no backup of qvl.db (not a plain file)$" "$WORK/err" || fail "link for a backup: $(cat "$WORK/err")"
victim_ok "undo with a link for a backup"

# A link that leads nowhere stops the change and names it; nothing is made at its end.
fresh
rm "$F/qvl.db" && ln -s "$OUT/none.db" "$F/qvl.db"
import_one && fail "import into a dangling link succeeded"
grep -q "^qvl: Runtime error 2 at open qvl.db" "$WORK/err" || fail "dangling link: $(cat "$WORK/err")"
[ ! -e "$OUT/none.db" ] || fail "the dangling link's target was made"

# The sync, with links at the work files of the book, the state and the cards kept beside the
# records, and at those of the card it rewrites and the card it adds: each side has a change for
# the other (Lee's City and e-mail from the card, his Company from the book; Adams is new to the
# folder).
sync_ready() {
  fresh
  printf 'FOLDERID=0123456789abcdef\r\n' >> "$F/qvl.ini"
  (cd "$F" && printf 'Last,Company\r\nLee,Acme\r\n' | "$QVL" import --format csv - 2>/dev/null)
  mkdir "$F/cards"
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;;;;\r\nFN:Lee\r\nADR:;;;Springfield;;;\r\nEMAIL:lee@card.example\r\nEND:VCARD\r\n' > "$F/cards/lee.vcf"
}
sync_cards() { (cd "$F" && "$QVL" sync cards >"$WORK/out" 2>"$WORK/err"); }
new_card=cards/quorvel-0123456789abcdef-00001.vcf
sync_ready
for name in 'qvl.$$$' 'qvl.syn$' 'qvl.crd$' cards/lee.vcf.qvl-new "$new_card.qvl-new"; do ln -sfn "$OUT/victim" "$F/$name"; done
sync_cards || fail "sync beside planted links: $(cat "$WORK/err")"
victim_ok "sync"
for f in qvl.db qvl.syn qvl.crd cards/lee.vcf "$new_card"; do
  [ -f "$F/$f" ] && [ ! -L "$F/$f" ] || fail "$f is not a plain file after the sync"
done
grep -qa Springfield "$F/qvl.db" && grep -q '^ORG:Acme' "$F/cards/lee.vcf" && grep -qa lee@card "$F/qvl.crd" ||
  fail "the sync did not carry the changes"
! ls -A "$F" "$F/cards" | grep -q '\$$\|qvl-new$' || fail "work file left: $(ls -A "$F" "$F/cards")"

# The cards a sync removes, kept for undo beside the book (as part of a change of the book, when
# a card from the phone comes in, or on their own), and the undo that puts them back: links at
# the removed cards' work file and at the work file of the card put back lead nowhere they write.
for phone in moss none; do
  sync_ready
  sync_cards || fail "first sync: $(cat "$WORK/err")"
  tail -c 670 "$F/qvl.db" > "$WORK/lee.db" && cat "$WORK/lee.db" > "$F/qvl.db"  # Adams deleted
  [ $phone = none ] || printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Moss;;;;\r\nFN:Moss\r\nEND:VCARD\r\n' > "$F/cards/moss.vcf"
  ln -s "$OUT/victim" "$F/qvl.db~cards\$"
  sync_cards || fail "sync removing a card beside a planted link ($phone): $(cat "$WORK/err")"
  victim_ok "sync removing a card ($phone)"
  [ -f "$F/qvl.db~cards" ] && [ ! -L "$F/qvl.db~cards" ] && [ ! -e "$F/$new_card" ] ||
    fail "the sync did not keep the card it removed ($phone): $(ls -A "$F" "$F/cards")"
  ln -s "$OUT/victim" "$F/$new_card.qvl-new"
  (cd "$F" && "$QVL" undo >"$WORK/out" 2>"$WORK/err") || fail "undo beside a planted link ($phone): $(cat "$WORK/err")"
  victim_ok "undo putting a card back ($phone)"
  [ -f "$F/$new_card" ] && [ ! -L "$F/$new_card" ] && grep -q '^N:Adams;' "$F/$new_card" ||
    fail "the undo did not put the card back ($phone): $(ls -A "$F/cards")"
  ! ls -A "$F" "$F/cards" | grep -q '\$$\|qvl-new$' || fail "work file left: $(ls -A "$F" "$F/cards")"
done

# A book, a state and kept cards elsewhere behind links stay links; the sync changes where they
# lead.
sync_ready
sync_cards || fail "first sync: $(cat "$WORK/err")"
mv "$F/qvl.db" "$OUT/real.db" && ln -sfn ../outside/real.db "$F/qvl.db"
mv "$F/qvl.syn" "$OUT/real.syn" && ln -s "$OUT/real.syn" "$F/qvl.syn"
mv "$F/qvl.crd" "$OUT/real.crd" && ln -s "$OUT/real.crd" "$F/qvl.crd"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Moss;;;;\r\nFN:Moss\r\nEMAIL:moss@card.example\r\nEND:VCARD\r\n' > "$F/cards/moss.vcf"
sync_cards || fail "sync of a linked book: $(cat "$WORK/err")"
[ -L "$F/qvl.db" ] && [ -L "$F/qvl.syn" ] && [ -L "$F/qvl.crd" ] || fail "the sync replaced a link by a file"
grep -qa Moss "$OUT/real.db" && grep -q 'moss\.vcf' "$OUT/real.syn" && grep -qa moss@card "$OUT/real.crd" ||
  fail "the sync did not change the links' targets"
ls "$OUT" | grep -qv '^real\.\(db\|ini\|syn\|crd\|db~\)$\|^victim$' && fail "work file left outside: $(ls "$OUT")"
rm -f "$OUT/real.crd"

# qvl birthdays: an .ics file kept elsewhere behind a link changes there and stays a link; in a
# calendar folder, links at every name it writes (an event, the state, their work files)
# lead nowhere it writes: the event behind a link is left alone, the others are written.
fresh
(cd "$F" && printf 'Last,BirthDate\r\nLee,04/15/1986\r\n' | "$QVL" import --format csv - 2>/dev/null &&
  "$QVL" birthdays --ics "$OUT/real.ics" 2>/dev/null && ln -s "$OUT/real.ics" dates.ics)
id=$(sed -n 's/^FOLDERID=//p' "$F/qvl.ini" | tr -d '\r')
(cd "$F" && printf 'Last,BirthDate\r\nLee,04/16/1986\r\n' | "$QVL" import --format csv - 2>/dev/null)
(cd "$F" && "$QVL" birthdays --ics dates.ics 2>"$WORK/err") || fail "birthdays --ics through a link: $(cat "$WORK/err")"
[ -L "$F/dates.ics" ] && grep -q "^DTSTART;VALUE=DATE:19860416" "$OUT/real.ics" || fail "the linked .ics was not changed where it leads"
[ "$(grep -c "^BEGIN:VEVENT" "$OUT/real.ics")" = 2 ] || fail "the linked .ics: $(cat "$OUT/real.ics")"
for name in "quorvel-$id-00002-birthday.ics.qvl-new" ".qvl-calendar" ".qvl-calendar.qvl-new" "quorvel-$id-00002-birthday.ics"; do
  rm -rf "$F/cal" && mkdir "$F/cal"
  printf SECRET > "$OUT/victim" && chmod 600 "$OUT/victim"
  ln -s "$OUT/victim" "$F/cal/$name"
  code=0
  (cd "$F" && "$QVL" birthdays --calendar cal > /dev/null 2> "$WORK/err") || code=$?
  victim_ok "birthdays --calendar, link at $name"
  [ -f "$F/cal/quorvel-$id-00003-birthday.ics" ] && [ ! -L "$F/cal/quorvel-$id-00003-birthday.ics" ] ||
    fail "birthdays --calendar beside a link at $name wrote no event: $(cat "$WORK/err")"
  if [ "$name" = "quorvel-$id-00002-birthday.ics" ]; then
    [ "$code" = 1 ] && grep -q "left alone" "$WORK/err" || fail "the link at an event's name: exit $code, $(cat "$WORK/err")"
  else
    [ "$code" = 0 ] || fail "birthdays --calendar beside a link at $name: $(cat "$WORK/err")"
  fi
done
ls "$OUT" | grep -qv '^real\.\(db\|ini\|syn\|ics\|db~\)$\|^victim$' && fail "work file left outside: $(ls "$OUT")"

# The screen: links at every work file's name while a contact is edited and one deleted.
fresh
(cd "$F" && printf 'Last\r\nLee\r\n' | "$QVL" import --format csv - 2>/dev/null)
for name in 'qvl.$$$' 'qvl.tmp' '~CTRTMP.$$$' '~CTRCUS.$T$'; do ln -sfn "$OUT/victim" "$F/$name"; done
# The pane runs in the folder; the whole scratch folder still goes at the end.
WORK_SAVED=$WORK
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; rm -rf "$WORK_SAVED"' EXIT
WORK=$F
start_qvl
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys x
wait_gone "Welcome"
keys e
wait_for " Select "
keys Enter
wait_for "Record Entry/Update Screen"
keys Tab End Z
wait_for "Last: AdamsZ"
keys C-j
wait_for ">   OK   <"
keys Enter
wait_for "Hit the highlighted key of your choice, or Esc to quit."
keys l
wait_for " Select "
keys Enter
wait_for "Are You Sure?"
keys y
wait_for "Hit the highlighted key of your choice, or Esc to quit."
WORK=$WORK_SAVED
victim_ok "screen edit and delete"
[ "$(book_numbers "$F/qvl.db" | wc -l)" = 1 ] || fail "the screen's delete did not take"

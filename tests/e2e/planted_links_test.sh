#!/usr/bin/env bash
# Links planted in the folder are never followed out of it: at every work file's name and the
# lock's, an import, an edit and a deletion leave the file outside byte for byte with its mode,
# and the folder's files old or new. A book or qvl.ini that is a link is changed where the link
# leads and stays a link; a link leading nowhere stops the change naming it.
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

# Every work file's name and the lock, for an import (the book's and the settings' work files).
for name in 'qvl.$$$' 'qvl.tmp' 'qvl.lck' '~CTRTMP.$$$' '~CTRCUS.$T$'; do
  fresh
  ln -sfn "$OUT/victim" "$F/$name"
  import_one || fail "import beside a link at $name: $(cat "$WORK/err")"
  victim_ok "import, link at $name"
  [ -f "$F/qvl.db" ] && [ ! -L "$F/qvl.db" ] || fail "qvl.db is no longer a plain file ($name)"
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
ls "$OUT" | grep -qv '^real\.\(db\|ini\)$\|^victim$' && fail "work file left outside: $(ls "$OUT")"

# A link that leads nowhere stops the change and names it; nothing is made at its end.
fresh
rm "$F/qvl.db" && ln -s "$OUT/none.db" "$F/qvl.db"
import_one && fail "import into a dangling link succeeded"
grep -q "^qvl: Runtime error 2 at open qvl.db" "$WORK/err" || fail "dangling link: $(cat "$WORK/err")"
[ ! -e "$OUT/none.db" ] || fail "the dangling link's target was made"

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

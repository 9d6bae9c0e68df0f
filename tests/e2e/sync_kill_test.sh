#!/usr/bin/env bash
# qvl sync killed at each of its writes, flushes, renames, closes and removals: the next sync
# finishes the work, with no contact lost or doubled, no conflict made up and no work file
# left in the card folder; a sync after that has nothing to do.
source "$(dirname "$0")/lib.sh"
need_strace

BOOK_DIR="$WORK/book"
CARDS="$WORK/cards"
SNAP="$WORK/.snap"
mkdir -p "$BOOK_DIR" "$CARDS"
cp "$SRC/data/zips.db" "$BOOK_DIR/"
# A killed run is reported by the shell that waits for it: that report is not wanted here.
qsync() { (cd "$BOOK_DIR" && "$@" "$QVL" sync cards_link 2> "$WORK/sync.err" > /dev/null) 2> /dev/null; }
ln -s "$CARDS" "$BOOK_DIR/cards_link"
card() {  # file uid last first phone
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nN:%s;%s;;;\r\nTEL:%s\r\nEMAIL:%s@example.org\r\nEND:VCARD\r\n' \
    "$2" "$3" "$4" "$5" "$2" > "$CARDS/$1"
}

# In step: four contacts from the folder, two from the book.
for n in 1 2 3 4; do card "c$n.vcf" "c$n" "Card$n" "Ann" "10$n"; done
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Book1;Bo;;;\r\nTEL:201\r\nEND:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:Book2;Bo;;;\r\nTEL:202\r\nEND:VCARD\r\n' > "$WORK/in.vcf"
(cd "$BOOK_DIR" && "$QVL" import "$WORK/in.vcf" 2> /dev/null)
qsync || fail "first sync: $(cat "$WORK/sync.err")"
# Then work on both sides: a card changed, one added, one removed; a record changed, one added.
sed -i 's/^TEL:102/TEL:902/' "$CARDS/c2.vcf"
card c5.vcf c5 Card5 Ann 105
rm "$CARDS/c4.vcf"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nN:Book3;Bo;;;\r\nTEL:203\r\nEND:VCARD\r\n' > "$WORK/in.vcf"
(cd "$BOOK_DIR" && "$QVL" import "$WORK/in.vcf" 2> /dev/null)
python3 - "$BOOK_DIR/qvl.db" << 'PY'
import sys
book = bytearray(open(sys.argv[1], "rb").read())
for at in range(0, len(book), 670):
    if book[at + 37:at + 37 + book[at + 36]] == b"Book1":
        book[at + 326:at + 326 + 4] = b"\x03801"
open(sys.argv[1], "wb").write(book)
PY
rm -rf "$SNAP" && mkdir -p "$SNAP"
# Hard links keep every file's inode and time: the program replaces files, never writes into them.
cp -al "$BOOK_DIR" "$SNAP/book" && cp -al "$CARDS" "$SNAP/cards"
prepare() {
  rm -rf "$BOOK_DIR" "$CARDS"
  cp -al "$SNAP/book" "$BOOK_DIR" && cp -al "$SNAP/cards" "$CARDS"
}

# What both sides hold: each contact's name and phones, in order.
book_side() {
  (cd "$BOOK_DIR" && "$QVL" export 2> /dev/null) | tr -d '\r' | grep -E '^(N|TEL)[:;]' | sed 's/^TEL[^:]*:/TEL:/' |
    paste -sd' ' | sed 's/ N:/\nN:/g' | sort
}
folder_side() { for f in "$CARDS"/*.vcf; do tr -d '\r' < "$f" | grep -E '^(N|TEL)[:;]' | sed 's/^TEL[^:]*:/TEL:/' | paste -sd' '; done | sort; }

prepare
qsync || fail "the whole sync: $(cat "$WORK/sync.err")"
WANT=$(book_side)
[ "$(wc -l <<< "$WANT")" = 7 ] && [ "$(folder_side)" = "$WANT" ] || fail "the whole sync left: $WANT"

runs=0
for s in write fsync rename close unlink; do
  prepare
  (cd "$BOOK_DIR" && strace -f -o "$WORK/count.log" -e trace="$s" "$QVL" sync cards_link > /dev/null 2>&1)
  count=$(grep -c "^[0-9]* *$s(" "$WORK/count.log" || true)
  [ "$count" -gt 0 ] || [ "$s" = unlink ] || fail "no $s to kill in"
  for ((n = 1; n <= count; n++)); do
    prepare
    code=0
    qsync strace -o /dev/null -e trace="$s" -e inject="$s":signal=SIGKILL:when="$n" || code=$?
    [ "$code" = 137 ] || fail "$s #$n: not killed there (exit $code)"
    qsync || fail "$s #$n: the next sync failed: $(cat "$WORK/sync.err")"
    grep -q ", 0 conflicts$" "$WORK/sync.err" || fail "$s #$n: $(cat "$WORK/sync.err")"
    [ "$(book_side)" = "$WANT" ] || fail "$s #$n: the book holds $(book_side)"
    [ "$(folder_side)" = "$WANT" ] || fail "$s #$n: the folder holds $(folder_side)"
    ls "$CARDS" | grep -q 'qvl-new' && fail "$s #$n: a work file left: $(ls "$CARDS")"
    qsync || fail "$s #$n: the sync after"
    grep -q "nothing to change, 0 conflicts$" "$WORK/sync.err" || fail "$s #$n: then $(cat "$WORK/sync.err")"
    runs=$((runs + 1))
  done
done
echo "PASS: $runs kill points"

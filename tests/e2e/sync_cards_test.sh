#!/usr/bin/env bash
# The cards kept beside the records meet the phone, through a private radicale and vdirsyncer:
# an imported phone card reaches the server whole at the first sync; an e-mail the phone adds
# to it, and a contact the phone adds, reach qvl show and the mail query after the next sync; a
# contact deleted on the phone goes from the book, and qvl undo brings it back with its card.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dav.sh"
need_dav_tools
RADICALE_PID=""
trap '[ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

book_with_server

in_book() { (cd "$BOOK_DIR" && "$QVL" "$@"); }
qsync() {  # the summary after "<-> DIR: "
  local got
  got=$( (cd "$BOOK_DIR" && "$QVL" sync "$CARDS") 2>&1) || fail "qvl sync: $got"
  [ "$got" = "sync qvl.db <-> $CARDS: $1" ] || fail "qvl sync said: $got"
}
on_server() { grep -rl --include='*.vcf' "$1" "$WORK/store" | head -n 1; }

printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nN:Nowak;Lukasz;;;\r\nFN:Lukasz Nowak\r\n%s\r\n%s\r\n%s\r\nEND:VCARD\r\n' \
  'EMAIL;TYPE=HOME:lukasz@example.org' 'item1.TEL;TYPE=CELL:+48 600 100 200' 'item1.X-ABLabel:mobile' > "$WORK/phone.vcf"
in_book import "$WORK/phone.vcf" > /dev/null 2>&1 || fail "import"

# The first sync takes the imported card to the server whole (which writes names in capitals).
qsync "1 added to $CARDS, 0 conflicts"
vsync
server_card=$(on_server 'N:Nowak;')
[ -n "$server_card" ] || fail "Nowak did not reach the server"
for line in 'EMAIL;TYPE=HOME:lukasz@example.org' 'item1.TEL;TYPE=CELL:+48 600 100 200' 'item1.X-ABLabel:mobile'; do
  tr -d '\r' < "$server_card" | grep -qixF "$line" || fail "the server's card lacks $line: $(cat "$server_card")"
done

# On the phone: a work e-mail for Lukasz, and a new contact with an e-mail of her own.
href="/qvl/contacts/$(basename "$server_card")"
dav GET "$href" | sed 's/^END:VCARD/EMAIL;TYPE=WORK:lukasz@work.example\r\nEND:VCARD/' > "$WORK/edited.vcf"
dav PUT "$href" "$WORK/edited.vcf"
put_card /qvl/contacts/ kos-1 Anna Kos 555 $'EMAIL:anna@example.org\r\n'
vsync
qsync "1 added to the book, 1 card kept beside its record updated, 0 conflicts"
in_book show Nowak > "$WORK/show" 2>&1 || fail "qvl show: $(cat "$WORK/show")"
grep -qx 'E-mail (work):  lukasz@work.example' "$WORK/show" || fail "qvl show: $(cat "$WORK/show")"
in_book search --mutt example > "$WORK/mutt" 2>&1 || fail "qvl search --mutt: $(cat "$WORK/mutt")"
printf '3 e-mail addresses found in qvl.db\nanna@example.org\tAnna Kos\t\nlukasz@example.org\tLukasz Nowak\t\nlukasz@work.example\tLukasz Nowak\t\n' |
  diff - "$WORK/mutt" > "$WORK/diff" || fail "the mail query: $(cat "$WORK/diff")"

# Lukasz deleted on the phone: gone from the book; the undo brings him back, e-mails and all.
dav DELETE "$href"
vsync
qsync "1 deleted from the book, 0 conflicts"
in_book show Nowak > /dev/null 2>&1 && fail "Nowak is still in the book"
in_book undo > /dev/null 2>&1 || fail "qvl undo"
in_book show Nowak > "$WORK/show" 2>&1 || fail "qvl show after the undo: $(cat "$WORK/show")"
grep -qx 'E-mail (work):  lukasz@work.example' "$WORK/show" || fail "the undo lost the card: $(cat "$WORK/show")"
echo PASS

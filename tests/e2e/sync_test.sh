#!/usr/bin/env bash
# qvl sync against a real CardDAV server: a private radicale on a loopback port, vdirsyncer
# carrying its address book to a vCard folder, qvl sync carrying the folder to the book. A card
# put on the server reaches the book; a contact edited in the screen program reaches the server
# with its EMAIL and PHOTO intact; a deletion on each side goes across; a sync beside the
# running program waits (75); a conflict is left alone, then settled with --conflict.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/dav.sh"
need_dav_tools
RADICALE_PID=""
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; [ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

book_with_server

# qsync [ARGS]: qvl sync in the book's folder; its exit code in $CODE, stderr in $ERR.
qsync() {
  CODE=0
  (cd "$BOOK_DIR" && "$QVL" sync "$@" "$CARDS") > "$WORK/sync.out" 2> "$WORK/sync.err" || CODE=$?
  ERR=$(cat "$WORK/sync.err")
}
expect_sync() {  # code, summary after "<-> DIR: "
  [ "$CODE" = "$1" ] || fail "qvl sync exit $CODE, expected $1: $ERR"
  [ "$(tail -n 1 "$WORK/sync.err")" = "sync qvl.db <-> $CARDS: $2" ] || fail "qvl sync said: $ERR"
}
book_names() { (cd "$BOOK_DIR" && "$QVL" export 2> /dev/null) | tr -d '\r' | sed -n 's/^FN://p' | sort | tr '\n' ','; }
card() { put_card /qvl/contacts/ "$@"; }  # uid first-name last-name phone [more lines]

# Four cards put on the server reach the book.
PHOTO_LINE='PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoMDAsK'
card able-1 Ada Able 111
card server-1 Sam Server 222 $'EMAIL;TYPE=INTERNET:sam@example.org\r\n'"$PHOTO_LINE"$'\r\n'
card tee-1 Tia Tee 333
card ude-1 Uma Ude 444
vsync
qsync
expect_sync 0 "4 added to the book, 0 conflicts"
[ "$(book_names)" = "Ada Able,Sam Server,Tia Tee,Uma Ude," ] || fail "book holds $(book_names)"
qsync
expect_sync 0 "nothing to change, 0 conflicts"

# With the screen program open, a sync waits for it: exit 75, nothing written.
tmux -L "$SOCK" -f /dev/null new-session -d -x 80 -y 25 -c "$BOOK_DIR" "\"$QVL\"; echo \"EXIT=\$?\"; sleep 120"
tmux -L "$SOCK" set -g escape-time 0 > /dev/null
menu
keys x
wait_gone "Welcome"
qsync
[ "$CODE" = 75 ] && [ "$ERR" = "qvl: Quorvel is running in this folder; try again later" ] ||
  fail "sync beside the program: exit $CODE, $ERR"

# In the screen program: Sam becomes Samuel, Ada Able is deleted.
keys e
wait_for " Select "
keys Down Enter
wait_for "Record Entry/Update Screen"
keys Home Delete Delete Delete Samuel
wait_for "Samuel"
keys C-j
wait_for ">   OK   <"
keys Enter
menu
keys l
wait_for " Select "
keys Enter
wait_for "Are You Sure?"
keys y
menu
keys Escape
wait_for "EXIT=0"

# Uma Ude is deleted on the server.
dav DELETE /qvl/contacts/ude-1.vcf
vsync
qsync
expect_sync 0 "1 deleted from the book, 1 changed in $CARDS, 1 deleted from $CARDS, 0 conflicts"
vsync
[ "$(book_names)" = "Samuel Server,Tia Tee," ] || fail "book holds $(book_names)"
dav GET /qvl/contacts/able-1.vcf > /dev/null 2>&1 && fail "Ada Able still on the server"
dav GET /qvl/contacts/server-1.vcf | tr -d '\r' > "$WORK/server-1.got"
grep -qx 'N:Server;Samuel;;;' "$WORK/server-1.got" || fail "server's card: $(cat "$WORK/server-1.got")"
grep -qx 'EMAIL;TYPE=INTERNET:sam@example.org' "$WORK/server-1.got" || fail "EMAIL lost: $(cat "$WORK/server-1.got")"
grep -qxF "$PHOTO_LINE" "$WORK/server-1.got" || fail "PHOTO lost: $(cat "$WORK/server-1.got")"
grep -qx 'TEL;TYPE=CELL:222' "$WORK/server-1.got" || fail "TEL changed: $(cat "$WORK/server-1.got")"

# Tia's phone changed on both sides: left alone and listed, then settled for the book.
card tee-1 Tia Tee 555
vsync
set_phone "$BOOK_DIR/qvl.db" Tee 666
qsync
[ "$CODE" = 10 ] || fail "a conflict exits $CODE"
grep -qF 'conflict: Tia Tee (tee-1.vcf): Phone1 is "666" in the book, "555" in the folder' "$WORK/sync.err" ||
  fail "conflict not listed: $ERR"
expect_sync 10 "nothing to change, 1 conflict"
vsync
dav GET /qvl/contacts/tee-1.vcf | tr -d '\r' | grep -qx 'TEL;TYPE=CELL:555' || fail "the conflict was not left alone"
qsync --conflict book
expect_sync 0 "1 changed in $CARDS, 0 conflicts"
vsync
dav GET /qvl/contacts/tee-1.vcf | tr -d '\r' | grep -qx 'TEL;TYPE=CELL:666' || fail "the book did not win"
qsync
expect_sync 0 "nothing to change, 0 conflicts"
echo "PASS"

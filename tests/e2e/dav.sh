# A private radicale on a loopback port, for the tests that carry a folder to a CardDAV or
# CalDAV server through vdirsyncer; sourced after lib.sh. start_radicale sets BASE and
# RADICALE_PID (the caller's trap stops it by pid).

# Skips the test (77) where radicale or vdirsyncer is missing.
need_dav_tools() { need radicale vdirsyncer; }

start_radicale() {
  mkdir -p "$WORK/store"
  PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  BASE="http://127.0.0.1:$PORT"
  radicale --server-hosts "127.0.0.1:$PORT" --storage-filesystem-folder "$WORK/store" \
    --auth-type none --rights-type authenticated --logging-level warning > "$WORK/radicale.log" 2>&1 &
  RADICALE_PID=$!
  for _ in $(seq 1 200); do dav GET / > /dev/null 2>&1 && break; sleep 0.05; done
  dav GET / > /dev/null 2>&1 || { cat "$WORK/radicale.log"; echo "FAIL: radicale did not start"; exit 1; }
}

# dav METHOD PATH [FILE | addressbook | calendar]: one request; prints the body of a GET, fails
# on an error status. MKCOL with addressbook or calendar makes a collection of that kind; a
# FILE is the body (a vCard).
dav() {
  python3 - "$1" "$BASE$2" "${3:-}" << 'PY'
import sys, urllib.request
method, url, body = sys.argv[1:4]
data, headers = None, {}
if method == "MKCOL" and body in ("addressbook", "calendar"):
    ns = "carddav" if body == "addressbook" else "caldav"
    data = ('<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:%s"><set><prop>'
            '<resourcetype><collection/><C:%s/></resourcetype></prop></set></mkcol>' % (ns, body)).encode()
    headers["Content-Type"] = "application/xml"
elif body:
    data = open(body, "rb").read()
    headers["Content-Type"] = "text/vcard"
request = urllib.request.Request(url, data=data, method=method, headers=headers)
with urllib.request.urlopen(request, timeout=10) as response:
    if method == "GET":
        sys.stdout.buffer.write(response.read())
PY
}

# pair_folder PAIR FOLDER EXT TYPE PATH: a private vdirsyncer configuration pairing FOLDER (its
# files ending in EXT) with the TYPE (carddav or caldav) collection at PATH, discovered; vsync
# then syncs the two.
pair_folder() {
  cat > "$WORK/vdirsyncer.conf" << EOF2
[general]
status_path = "$WORK/vdirsyncer-status/"
[pair $1]
a = "folder"
b = "server"
collections = null
[storage folder]
type = "filesystem"
path = "$2/"
fileext = "$3"
[storage server]
type = "$4"
url = "$BASE$5"
EOF2
  vdirsyncer -c "$WORK/vdirsyncer.conf" discover "$1" < /dev/null > /dev/null 2>&1 || fail "vdirsyncer discover"
}
# A book's folder, BOOK_DIR (zips.db in it), and a card folder, CARDS, paired with the address
# book /qvl/contacts/ of a radicale started for them.
book_with_server() {
  BOOK_DIR="$WORK/book"
  CARDS="$WORK/cards"
  mkdir -p "$BOOK_DIR" "$CARDS"
  cp "$SRC/data/zips.db" "$BOOK_DIR/"
  start_radicale
  dav MKCOL /qvl/
  dav MKCOL /qvl/contacts/ addressbook
  pair_folder contacts "$CARDS" .vcf carddav /qvl/contacts/
}
# put_card COLLECTION UID FIRST LAST PHONE [MORE LINES]: a card put on the server, as a phone
# puts it.
put_card() {
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s %s\r\nN:%s;%s;;;\r\nTEL;TYPE=CELL:%s\r\n%sEND:VCARD\r\n' \
    "$2" "$3" "$4" "$4" "$3" "$5" "${6:-}" > "$WORK/put.vcf"
  dav PUT "$1$2.vcf" "$WORK/put.vcf"
}

# set_phone BOOK LAST PHONE: Phone1 (byte 326 of the record) of the first record whose last
# name is LAST, written in place as an edit in the screen program leaves it.
set_phone() {
  local offset
  offset=$(($(LC_ALL=C grep -obaF "$(printf "\\$(printf '%03o' "${#2}")%s" "$2")" "$1" | head -n 1 | cut -d: -f1) - 36))
  printf "\\$(printf '%03o' "${#3}")%s" "$3" | dd of="$1" bs=1 seek=$((offset + 326)) conv=notrunc status=none
}

vsync() { vdirsyncer -c "$WORK/vdirsyncer.conf" sync > "$WORK/vdirsyncer.out" 2>&1 || { cat "$WORK/vdirsyncer.out"; fail "vdirsyncer sync"; }; }

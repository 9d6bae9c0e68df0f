# Shared by the sync's end-to-end tests, after lib.sh: a private radicale on a loopback port
# ($BASE), its storage in $WORK/store, and dav() to talk to it as a phone's address book would.
command -v radicale > /dev/null || { echo "SKIP: no radicale"; exit 77; }
command -v vdirsyncer > /dev/null || { echo "SKIP: no vdirsyncer"; exit 77; }
RADICALE_PID=""
trap 'tmux -L "$SOCK" kill-server 2>/dev/null || true; [ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

mkdir -p "$WORK/store"
PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
BASE="http://127.0.0.1:$PORT"
radicale --server-hosts "127.0.0.1:$PORT" --storage-filesystem-folder "$WORK/store" \
  --auth-type none --rights-type authenticated --logging-level warning > "$WORK/radicale.log" 2>&1 &
RADICALE_PID=$!

# dav METHOD PATH [FILE]: one request; prints the body of a GET, fails on an error status.
# MKCOL with FILE "addressbook" makes an address book.
dav() {
  python3 - "$1" "$BASE$2" "${3:-}" << 'PY'
import sys, urllib.request
method, url, body_file = sys.argv[1:4]
data, headers = None, {}
if method == "MKCOL" and body_file == "addressbook":
    data = (b'<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop>'
            b'<resourcetype><collection/><C:addressbook/></resourcetype></prop></set></mkcol>')
    headers["Content-Type"] = "application/xml"
elif body_file:
    data = open(body_file, "rb").read()
    headers["Content-Type"] = "text/vcard"
request = urllib.request.Request(url, data=data, method=method, headers=headers)
with urllib.request.urlopen(request, timeout=10) as response:
    if method == "GET":
        sys.stdout.buffer.write(response.read())
PY
}
for _ in $(seq 1 200); do dav GET / > /dev/null 2>&1 && break; sleep 0.05; done
dav GET / > /dev/null 2>&1 || { cat "$WORK/radicale.log"; echo "FAIL: radicale did not start"; exit 1; }

# card_on COLLECTION UID FIRST LAST PHONE [MORE LINES]: a card put on the server.
card_on() {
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

#!/usr/bin/env bash
# qvl birthdays --calendar to a real CalDAV calendar: a private radicale on a loopback port,
# vdirsyncer carrying the calendar folder there. Every event arrives, fetched back over HTTP;
# a date that moves and a date that goes reach the server as a changed and a removed event.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
command -v radicale > /dev/null || { echo "SKIP: no radicale"; exit 77; }
command -v vdirsyncer > /dev/null || { echo "SKIP: no vdirsyncer"; exit 77; }
/usr/bin/python3 -c 'import icalendar' 2> /dev/null || { echo "SKIP: no python3-icalendar"; exit 77; }
RADICALE_PID=""
trap '[ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

cp "$SRC/data/zips.db" "$WORK/"
mkdir -p "$WORK/cal" "$WORK/store"
{
  record 00001 Lee Ann "" "" "" "" 04/15/1986 06/20/2010
  record 00002 Moss Bo "" "" "" "" 02/29/1996
  record 00003 Ng Cy "" "" "" "" 12/31
} > "$WORK/qvl.db"

PORT=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
BASE="http://127.0.0.1:$PORT"
radicale --server-hosts "127.0.0.1:$PORT" --storage-filesystem-folder "$WORK/store" \
  --auth-type none --rights-type authenticated --logging-level warning > "$WORK/radicale.log" 2>&1 &
RADICALE_PID=$!

# dav METHOD PATH [calendar]: one request; prints the body of a GET, fails on an error status.
dav() {
  python3 - "$1" "$BASE$2" "${3:-}" << 'PY'
import sys, urllib.request
method, url, kind = sys.argv[1:4]
data, headers = None, {}
if kind == "calendar":
    data = (b'<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><set><prop>'
            b'<resourcetype><collection/><C:calendar/></resourcetype></prop></set></mkcol>')
    headers["Content-Type"] = "application/xml"
request = urllib.request.Request(url, data=data, method=method, headers=headers)
with urllib.request.urlopen(request, timeout=10) as response:
    if method == "GET":
        sys.stdout.buffer.write(response.read())
PY
}
for _ in $(seq 1 200); do dav GET / > /dev/null 2>&1 && break; sleep 0.05; done
dav GET / > /dev/null 2>&1 || { cat "$WORK/radicale.log"; echo "FAIL: radicale did not start"; exit 1; }
dav MKCOL /qvl/
dav MKCOL /qvl/birthdays/ calendar

cat > "$WORK/vdirsyncer.conf" << EOF2
[general]
status_path = "$WORK/vdirsyncer-status/"
[pair birthdays]
a = "folder"
b = "server"
collections = null
[storage folder]
type = "filesystem"
path = "$WORK/cal/"
fileext = ".ics"
[storage server]
type = "caldav"
url = "$BASE/qvl/birthdays/"
EOF2
vsync() { vdirsyncer -c "$WORK/vdirsyncer.conf" sync > "$WORK/vdirsyncer.out" 2>&1 || { cat "$WORK/vdirsyncer.out"; fail "vdirsyncer sync"; }; }
vdirsyncer -c "$WORK/vdirsyncer.conf" discover birthdays < /dev/null > /dev/null 2>&1 || fail "vdirsyncer discover"
calendar() {
  (cd "$WORK" && "$QVL" birthdays --calendar cal) 2> "$WORK/err" || fail "qvl birthdays --calendar: $(cat "$WORK/err")"
}
# The server's events, fetched back: "UID-tail DTSTART RRULE SUMMARY", one a line, sorted.
served() {
  dav GET /qvl/birthdays/ | /usr/bin/python3 -c '
import sys, icalendar
cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
for e in sorted(cal.walk("VEVENT"), key=lambda e: str(e["UID"])):
    print(str(e["UID"]).split("-", 2)[2], e["DTSTART"].to_ical().decode(), e["RRULE"].to_ical().decode(), e["SUMMARY"])'
}

calendar
vsync
[ "$(served)" = "00001-birthday 19860415 FREQ=YEARLY Birthday: Ann Lee
00001-other-date 20100620 FREQ=YEARLY Important Date: Ann Lee
00002-birthday 19960229 FREQ=YEARLY;BYMONTHDAY=-1;BYMONTH=2 Birthday: Bo Moss
00003-birthday 19721231 FREQ=YEARLY Birthday: Cy Ng" ] || fail "the server holds: $(served)"

# Ann's important date moves, Bo's birthday goes.
{
  record 00001 Lee Ann "" "" "" "" 04/15/1986 06/21/2010
  record 00002 Moss Bo
  record 00003 Ng Cy "" "" "" "" 12/31
} > "$WORK/qvl.db"
calendar
[ "$(cat "$WORK/err")" = "calendar cal: 0 added, 1 changed, 1 removed, 2 unchanged" ] || fail "second run: $(cat "$WORK/err")"
vsync
[ "$(served)" = "00001-birthday 19860415 FREQ=YEARLY Birthday: Ann Lee
00001-other-date 20100621 FREQ=YEARLY Important Date: Ann Lee
00003-birthday 19721231 FREQ=YEARLY Birthday: Cy Ng" ] || fail "after the change the server holds: $(served)"
# What the sync engine did to the folder is nothing to change.
calendar
[ "$(cat "$WORK/err")" = "calendar cal: 0 added, 0 changed, 0 removed, 3 unchanged" ] || fail "third run: $(cat "$WORK/err")"
echo PASS

#!/usr/bin/env bash
# qvl birthdays --calendar to a real CalDAV calendar: a private radicale on a loopback port,
# vdirsyncer carrying the calendar folder there. Every event arrives, fetched back over HTTP;
# a date that moves and a date that goes reach the server as a changed and a removed event.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
source "$(dirname "$0")/dav.sh"
need_dav_tools
need_python_module icalendar python3-icalendar
RADICALE_PID=""
trap '[ -z "$RADICALE_PID" ] || kill "$RADICALE_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT

cp "$SRC/data/zips.db" "$WORK/"
mkdir -p "$WORK/cal"
{
  record 00001 Lee Ann "" "" "" "" 04/15/1986 06/20/2010
  record 00002 Moss Bo "" "" "" "" 02/29/1996
  record 00003 Ng Cy "" "" "" "" 12/31
} > "$WORK/qvl.db"

start_radicale
dav MKCOL /qvl/
dav MKCOL /qvl/birthdays/ calendar

pair_folder birthdays "$WORK/cal" .ics caldav /qvl/birthdays/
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

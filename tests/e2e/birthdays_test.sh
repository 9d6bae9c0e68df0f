#!/usr/bin/env bash
# qvl birthdays with today fixed by faketime: the coming dates of all three books across a
# year's turn, 29 February in a common and a leap year, dates without a year, a two-digit
# year, free text on stderr; the same beside the running program, which holds the lock. The
# .ics file and the calendar folder as two real readers see them: khal lists every event on
# its day, python3-icalendar parses every file; a second run of the folder changes only what
# changed.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/books.sh"
need faketime khal
need_python_module icalendar python3-icalendar
cp "$SRC/data/zips.db" "$WORK/"
printf 'QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\nNEXTNUMBER=8\r\n' > "$WORK/qvl.ini"
{
  record 00001 Lee Ann "" "" "" "" 12/31/1986
  record 00002 Moss Bo "" "" "" "" 01/05/27       # two digits: 1927, not after 2026
  record 00003 Ng Cy "" "" "" "" 01/01 soon
  record 00004 Oak Di "" "" "" "" 02/29/1996
} > "$WORK/qvl.db"
record 00005 Fox Ed Acme "" "" "" "" 12/24/2016 > "$WORK/qvlbus.db"
{
  record 00006 Gee Flo "" "" "" "" 1990-12-22
  record 00007 Hill Gus "" "" "" "" 12/31 02/29
} > "$WORK/qvlmisc.db"

# bdays DATE ARGS...: qvl birthdays on DATE; exit code in $CODE, stdout in $OUT, stderr in $ERR.
bdays() {
  local day=$1
  shift
  CODE=0
  (cd "$WORK" && faketime "$day 12:00:00" "$QVL" birthdays "$@") > "$WORK/out" 2> "$WORK/err" || CODE=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
}

bdays 2026-12-20 --all-books
[ "$CODE" = 0 ] || fail "birthdays exit $CODE: $ERR"
[ "$OUT" = "Tue 12/22  Flo Gee  birthday (36)
Thu 12/24  [Acme] Ed Fox  Important Date (10)
Thu 12/31  Ann Lee  birthday (40)
Thu 12/31  Gus Hill  birthday
Fri 01/01  Cy Ng  birthday
Tue 01/05  Bo Moss  birthday (100)" ] || fail "the list over the year's turn: $OUT"
[ "$ERR" = 'qvl: qvl.db: Cy Ng (00003): not a date: OtherDate "soon"
6 dates from 12/20/2026 to 01/18/2027 in qvl.db, qvlbus.db, qvlmisc.db' ] || fail "stderr: $ERR"

# 29 February: on the 28th in a common year, on the day in a leap year.
bdays 2027-02-20 --all-books --days 10
[ "$OUT" = "Sun 02/28  Di Oak  birthday (31)
Sun 02/28  Gus Hill  Important Date" ] || fail "29 February in 2027: $OUT"
bdays 2028-02-20 --from 02/27/2028 --days 3 --all-books
[ "$OUT" = "Tue 02/29  Di Oak  birthday (32)
Tue 02/29  Gus Hill  Important Date" ] || fail "29 February in 2028: $OUT"

# None in the days asked: exit 1, as search has it; one book only.
bdays 2026-12-20 --days 2
[ "$CODE" = 1 ] && [ -z "$OUT" ] || fail "no date: exit $CODE, $OUT"
[ "$(tail -n 1 "$WORK/err")" = "0 dates from 12/20/2026 to 12/21/2026 in qvl.db" ] || fail "no date: $ERR"
bdays 2026-12-20 --days 0
[ "$CODE" = 2 ] || fail "--days 0: exit $CODE"
bdays 2026-12-20 --from someday
[ "$CODE" = 2 ] && grep -q "^qvl: --from is a date" "$WORK/err" || fail "--from someday: exit $CODE, $ERR"

# Beside the running program, which holds the lock: the list works; a calendar, whose UIDs
# need the folder's id that is not made yet, waits.
start_qvl
menu
bdays 2026-12-20 --book business
[ "$CODE" = 0 ] && [ "$OUT" = "Thu 12/24  [Acme] Ed Fox  Important Date (10)" ] || fail "beside the program: exit $CODE, $OUT $ERR"
bdays 2026-12-20 --ics "$WORK/dates.ics"
[ "$CODE" = 1 ] && [ ! -e "$WORK/dates.ics" ] && grep -q "no id for the events' UIDs yet" "$WORK/err" ||
  fail "a calendar beside the program: exit $CODE, $ERR"
keys Escape
wait_for "EXIT=0"

# The .ics file: khal imports it into a calendar of its own and lists each event on its day.
kconf() {  # NAME FOLDER: a private khal configuration for one calendar folder
  cat > "$WORK/$1.conf" << EOF2
[calendars]
[[$1]]
path = $2
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[sqlite]
path = $WORK/$1.db
EOF2
}
klist() { khal -c "$WORK/$1.conf" list --format '{start-date} {title}' --day-format '' 2027-01-01 2028-12-31; }
EXPECTED="2027-01-01 Birthday: Cy Ng
2027-01-05 Birthday: Bo Moss
2027-02-28 Birthday: Di Oak
2027-12-31 Birthday: Ann Lee
2028-01-01 Birthday: Cy Ng
2028-01-05 Birthday: Bo Moss
2028-02-29 Birthday: Di Oak
2028-12-31 Birthday: Ann Lee"
bdays 2026-12-20 --ics "$WORK/dates.ics"
[ "$CODE" = 0 ] && [ "$(tail -n 1 "$WORK/err")" = "wrote 4 events to $WORK/dates.ics from qvl.db" ] || fail "--ics: $ERR"
mkdir "$WORK/imported"
kconf imported "$WORK/imported"
khal -c "$WORK/imported.conf" import --batch -a imported "$WORK/dates.ics" > /dev/null 2>&1 || fail "khal import"
[ "$(klist imported)" = "$EXPECTED" ] || fail "khal lists the .ics file as: $(klist imported)"

# python3-icalendar parses every file; every event has DTSTART, RRULE and a UID of its own.
ical_check() {  # FILE... -> the events' count
  /usr/bin/python3 - "$@" << 'PY'
import sys, icalendar
uids = set()
for path in sys.argv[1:]:
    cal = icalendar.Calendar.from_ical(open(path, "rb").read())
    for event in cal.walk("VEVENT"):
        assert "DTSTART" in event and "RRULE" in event and "DTSTAMP" in event, path
        assert event["UID"] not in uids, path
        uids.add(event["UID"])
print(len(uids))
PY
}
[ "$(ical_check "$WORK/dates.ics")" = 4 ] || fail "python3-icalendar: $(ical_check "$WORK/dates.ics" 2>&1)"
# Again: the same UIDs, so a calendar that takes the file anew updates its events.
cp "$WORK/dates.ics" "$WORK/dates.first"
bdays 2027-03-01 --ics "$WORK/dates.ics"
diff <(grep '^UID' "$WORK/dates.first") <(grep '^UID' "$WORK/dates.ics") || fail "the UIDs changed"

# The calendar folder of all three books, for khal as it is and for the sync engine.
mkdir "$WORK/cal"
# Another program's event in the same folder.
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\nBEGIN:VEVENT\r\nUID:dentist-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20270303\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' > "$WORK/cal/dentist.ics"
cp "$WORK/cal/dentist.ics" "$WORK/dentist.ics"
bdays 2026-12-20 --all-books --calendar "$WORK/cal"
[ "$CODE" = 0 ] && [ "$(tail -n 1 "$WORK/err")" = "calendar $WORK/cal: 8 added, 0 changed, 0 removed, 0 unchanged" ] ||
  fail "--calendar: exit $CODE, $ERR"
[ "$(ical_check "$WORK"/cal/quorvel-*.ics)" = 8 ] || fail "python3-icalendar on the folder"
[ "$(ls "$WORK"/cal/quorvel-*.ics | wc -l)" = 8 ] || fail "not one file an event: $(ls "$WORK/cal")"
kconf cal "$WORK/cal"
[ "$(klist cal | grep -c .)" = 17 ] || fail "khal lists the folder as: $(klist cal)"
klist cal | grep -qx "2027-12-24 Important Date: \[Acme\] Ed Fox" || fail "khal: no Ed Fox: $(klist cal)"
stamp_of() { stat -c '%i %Y' "$WORK"/cal/quorvel-*-"$1".ics; }
ann=$(stamp_of 00001-birthday)
cy=$(stamp_of 00003-birthday)

# Cy's birthday moves, Bo's goes, Ann's stays: a dry run tells, the run does only that.
{
  record 00001 Lee Ann "" "" "" "" 12/31/1986
  record 00003 Ng Cy "" "" "" "" 01/02 soon
  record 00004 Oak Di "" "" "" "" 02/29/1996
} > "$WORK/qvl.db"
bdays 2026-12-20 --all-books --calendar "$WORK/cal" --dry-run
[ "$(sed 's|^\([a-z]*\) .*-\(0000[0-9]-[a-z-]*\)\.ics.*|\1 \2|' "$WORK/out")" = "remove 00002-birthday
change 00003-birthday" ] || fail "dry run: $OUT"
[ "$(stamp_of 00003-birthday)" = "$cy" ] || fail "the dry run wrote"
bdays 2026-12-20 --all-books --calendar "$WORK/cal"
[ "$(tail -n 1 "$WORK/err")" = "calendar $WORK/cal: 0 added, 1 changed, 1 removed, 6 unchanged" ] || fail "second run: $ERR"
[ "$(stamp_of 00001-birthday)" = "$ann" ] || fail "an unchanged event was written again"
cmp -s "$WORK/cal/dentist.ics" "$WORK/dentist.ics" || fail "a file it did not write was touched"
[ "$(klist cal | grep -c .)" = 15 ] && klist cal | grep -qx "2027-01-02 Birthday: Cy Ng" || fail "khal after the change: $(klist cal)"
echo PASS

/*
 * Checks the calendar made from contacts' dates in its two stages. CalendarEventsOf reads the
 * books, works out a UID, summary and date for each event and collects what it could not use as
 * problems; AppendCalendarEvent then writes one event as iCalendar text. CalendarStamp, which
 * makes the time stamp text, is checked on its own.
 */
#include "interchange/ical_writer.h"

#include "db/contact_fixture.h"
#include "support/qvl_test.h"

namespace {

// The birth date comes fourth here, where Contact takes the company. An empty other date gives
// neither an event nor a problem.
ContactRecord Dated(const std::string& number, const std::string& last, const std::string& first,
                    const std::string& birth, const std::string& other = "", const std::string& company = "") {
  ContactRecord r = Contact(number, last, first, company);
  SetShortText(r.BirthDate, birth);
  SetShortText(r.OtherDate, other);
  return r;
}

TEST_F(QvlTest, CalendarEventsCarryTheRecordsUidsAndNames) {
  WriteFile("qvl.db", BookBytes({Dated("00001", "Lee", "Ann", "04/15/86", "06/20/10"), Dated("", "Moss", "Bo", "05/01"),
                                 Dated("00003", "Ng", "Cy", "soon", "--0704")}));
  // The same number again in the business book (a book copied in): its event is another one.
  WriteFile("qvlbus.db", BookBytes({Dated("00001", "Lee", "Ann", "12/31", "", "Acme")}));
  std::vector<std::string> problems;
  // With 2026 as the reference year, 86 is read as 1986 and 10 as 2010.
  const std::vector<CalendarEvent> events =
      CalendarEventsOf({{"qvl.db", false}, {"qvlbus.db", true}}, 2026, "0123456789abcdef", problems);
  std::vector<std::string> got;
  for (const CalendarEvent& e : events)
    got.push_back(e.uid + " " + e.summary + " " + std::to_string(e.date.year) + "-" + std::to_string(e.date.month) +
                  "-" + std::to_string(e.date.day));
  // A date without a year shows as year -1. The bad birth date of 00003 does not cost it its other
  // date. The business book's repeat of 00001 gets the suffix -2, as two events may not share a
  // UID.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "quorvel-0123456789abcdef-00001-birthday Birthday: Ann Lee 1986-4-15",
                     "quorvel-0123456789abcdef-00001-other-date Important Date: Ann Lee 2010-6-20",
                     "quorvel-0123456789abcdef-00003-other-date Important Date: Cy Ng -1-7-4",
                     "quorvel-0123456789abcdef-00001-birthday-2 Birthday: [Acme] Ann Lee -1-12-31",
                 }));
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "qvl.db: Bo Moss: no record number, so no UID for its events: left out of the calendar",
                          "qvl.db: Cy Ng (00003): not a date: BirthDate \"soon\"",
                      }));
}

TEST(ICalendarWriter, EventsAreYearlyAllDayEventsEscapedAndFolded) {
  std::string out;
  // DTEND is the first day after the event, so the 15th ends on the 16th.
  AppendCalendarEvent({"u-1", "Birthday: [Smith, Jones; Co\\] Ann Lee", {1986, 4, 15}}, "20261201T093000Z", out);
  EXPECT_EQ(out,
            "BEGIN:VEVENT\r\nUID:u-1\r\nDTSTAMP:20261201T093000Z\r\nDTSTART;VALUE=DATE:19860415\r\n"
            "DTEND;VALUE=DATE:19860416\r\nRRULE:FREQ=YEARLY\r\n"
            "SUMMARY:Birthday: [Smith\\, Jones\\; Co\\\\] Ann Lee\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n");
  // The leap day recurs on the last day of February; a date without a year starts in a
  // leap year; a long summary folds at 75 octets, between characters.
  out.clear();
  AppendCalendarEvent({"u-2", "Birthday: " + std::string(40, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                                                                     "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                       {kNoYear, 2, 29}},
                      "", out);
  // The empty stamp leaves DTSTAMP out. The summary line has 58 octets before its two-octet
  // letters; eight of them make 74, and a ninth would make 76, so the fold comes there.
  EXPECT_EQ(out,
            "BEGIN:VEVENT\r\nUID:u-2\r\nDTSTART;VALUE=DATE:19720229\r\nDTEND;VALUE=DATE:19720301\r\n"
            "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n"
            "SUMMARY:Birthday: " + std::string(40, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\n"
            " \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\nTRANSP:TRANSPARENT\r\nEND:VEVENT\r\n");
  EXPECT_EQ(CalendarStamp(0), "19700101T000000Z");
  // This is the last second of 2026 in UTC.
  EXPECT_EQ(CalendarStamp(1798761599), "20261231T235959Z");
}

}  // namespace

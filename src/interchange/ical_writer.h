#pragma once
// The contacts' dates as iCalendar (RFC 5545) events: each a yearly all-day event (its
// DTSTART the date, RRULE:FREQ=YEARLY), UTF-8, CR LF line ends, lines folded at 75 octets,
// text escaped. A UID made from the record's UID keeps an event the same event from one
// export to the next, so a calendar that takes the file again updates it instead of doubling
// it. 29 February recurs on the last day of February, the 28th in common years.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/date_events.h"

struct CalendarEvent {
  std::string uid;
  std::string summary;  // UTF-8, "Birthday: Ann Lee"
  BookDate date;        // without a year: recurring from kNoYearStart
};

// The first year of a date without one: a leap year, so that 29 February can start in it.
inline constexpr int kNoYearStart = 1972;

// Every date of the books' contacts as an event, in book order. folder_id is the folder's
// (record_uid.h). A contact without a record number has no UID to give its events: it is
// left out, with a line in problems, as are the dates that are none (ScanContactDays).
std::vector<CalendarEvent> CalendarEventsOf(const std::vector<DatedBook>& books, int this_year,
                                            std::string_view folder_id, std::vector<std::string>& problems);

// The start and end of a calendar object, around its events.
void AppendCalendarStart(std::string& out);
void AppendCalendarEnd(std::string& out);
// One event. stamp is its DTSTAMP (CalendarStamp); empty leaves the line out, which gives the
// text two versions of an event are told apart by.
void AppendCalendarEvent(const CalendarEvent& event, std::string_view stamp, std::string& out);
// A DTSTAMP value, "20261201T093000Z", of seconds since 1970 in UTC.
std::string CalendarStamp(int64_t unix_seconds);

inline constexpr const char* kCalendarProductId = "-//Quorvel//qvl birthdays 1.0//EN";

/*
 * Turns contact dates into calendar text in two stages. CalendarEventsOf collects events from the
 * date scan, then settles repeated UIDs once the whole list is known. The append functions write
 * to a string the caller owns: the start once, then the events, then the end. They keep no state
 * between calls, so that order is the caller's to hold.
 */
#include "interchange/ical_writer.h"

#include <cstdio>
#include <algorithm>

#include "interchange/record_uid.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "platform/run_time_error.h"

namespace {

// The text is escaped before the line is folded, because the added backslashes count towards the
// fold length. The name goes in unescaped.
void AppendLine(std::string& out, std::string_view name, std::string_view text) {
  std::string line(name);
  line += ':';
  AppendEscapedText(line, text);
  AppendFoldedLine(out, line, "\r\n");
}

// Needs no folding: "DTSTART;VALUE=DATE:19720229" is 27 octets.
void AppendDate(std::string& out, const char* name, const BookDate& d) {
  out.append(name).append(";VALUE=DATE:").append(CompactDateText(d)).append("\r\n");
}

}  // namespace

std::vector<CalendarEvent> CalendarEventsOf(const std::vector<DatedBook>& books, int this_year,
                                            std::string_view folder_id, std::vector<std::string>& problems) {
  std::vector<CalendarEvent> events;
  // Each event's record number and what the date is, as one number, beside the event: a
  // number the books give twice has its later events' UIDs end in -2, -3 ...
  std::vector<std::pair<uint64_t, size_t>> keys;
  size_t reserved_for = books.size();  // the book whose records the events have room for
  std::pair<size_t, int64_t> unnumbered = {0, -1};  // the last contact told of, book and index
  ScanContactDays(
      books, this_year,
      [&](const ContactDay& d) {
        const bool birthday = d.kind == DateKind::Birthday;
        if (reserved_for != d.book) {
          reserved_for = d.book;
          events.reserve(events.size() + static_cast<size_t>(d.book_records));
          keys.reserve(events.capacity());
        }
        const size_t number_length = ShortLength(d.record.RecordNo);
        if (number_length == 0) {
          // A contact whose two dates come one after the other is reported once, not twice.
          if (unnumbered != std::make_pair(d.book, d.index))
            problems.push_back(PrintableText(books[d.book].file).append(": ").append(
                ContactDayName(d.record, books[d.book].business)).append(
                ": no record number, so no UID for its events: left out of the calendar"));
          unnumbered = {d.book, d.index};
          return;
        }
        // The kind and the length share the lowest byte before the digits are shifted in: the
        // birthday of record "12" gives 0x0A3132, its other date 0x123132, so the two never count
        // as a repeat.
        uint64_t key = (birthday ? 8 : 16) | number_length;
        for (size_t i = 1; i <= number_length; ++i) key = key << 8 | d.record.RecordNo.bytes[i];
        // Taken before the event is added, so the size is the index the event will have.
        keys.emplace_back(key, events.size());
        CalendarEvent& e = events.emplace_back();
        AppendRecordUid(e.uid, d.record, folder_id, 13);
        e.uid.append(birthday ? "-birthday" : "-other-date");
        e.summary.reserve(48);
        e.summary.append(birthday ? "Birthday: " : "Important Date: ");
        AppendContactDayName(e.summary, d.record, books[d.book].business);
        e.date = d.date;
      },
      problems);
  // Equal keys sort by event index, so the first event in book order keeps its plain UID and the
  // next ones get -2, then -3.
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1, n = 2; i < keys.size(); ++i) {
    n = keys[i].first == keys[i - 1].first ? n : 2;
    if (keys[i].first == keys[i - 1].first) events[keys[i].second].uid.append("-").append(std::to_string(n++));
  }
  return events;
}

void AppendCalendarStart(std::string& out) {
  out += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:";
  out += kCalendarProductId;
  out += "\r\nCALSCALE:GREGORIAN\r\n";
}

void AppendCalendarEnd(std::string& out) { out += "END:VCALENDAR\r\n"; }

void AppendCalendarEvent(const CalendarEvent& e, std::string_view stamp, std::string& out) {
  out += "BEGIN:VEVENT\r\n";
  AppendLine(out, "UID", e.uid);
  if (!stamp.empty()) out.append("DTSTAMP:").append(stamp).append("\r\n");
  BookDate start = e.date;
  // Must come before both dates are written, since DTEND is computed from this year too.
  if (start.year == kNoYear) start.year = kNoYearStart;
  AppendDate(out, "DTSTART", start);
  // DTEND is exclusive for all-day events, hence the next day. Going through the day number
  // carries over month and year ends: 29 February 1972 ends on 1 March.
  AppendDate(out, "DTEND", DateOfDayNumber(DayNumber(start.year, start.month, start.day) + 1));
  // A yearly rule on 29 February would skip the common years; the last day of February
  // is the 29th where there is one.
  out += start.month == 2 && start.day == 29 ? "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-1\r\n" : "RRULE:FREQ=YEARLY\r\n";
  AppendLine(out, "SUMMARY", e.summary);
  out += "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n";
}

std::string CalendarStamp(int64_t unix_seconds) {
  // Rounds down before 1970 as well: -1 gives day -1 and second 86399, which is 23:59:59, where
  // plain division would give day 0 and a negative time.
  const int64_t day = unix_seconds >= 0 ? unix_seconds / 86400 : (unix_seconds - 86399) / 86400;
  const int64_t second = unix_seconds - day * 86400;
  const BookDate d = DateOfDayNumber(day);
  char text[32];
  std::snprintf(text, sizeof text, "%sT%02d%02d%02dZ", CompactDateText(d).c_str(), static_cast<int>(second / 3600),
                static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  return text;
}

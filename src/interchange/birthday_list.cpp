/*
 * Scans the books once, tries each date in the years that the range touches, and keeps those that
 * fall inside it. The hits are then sorted by day and written out as text lines.
 */
#include "interchange/birthday_list.h"

#include <algorithm>
#include <array>

#include "text/text_helpers.h"

namespace {

// The scan number breaks ties between equal days, since std::sort does not keep their order.
struct Entry {
  int64_t day;
  size_t order;  // as the scan met it
  std::string text;  // the line after the date
};

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

BirthdayListing ListBirthdays(const std::vector<DatedBook>& books, int64_t first_day, int64_t days, int this_year) {
  BirthdayListing listing;
  // The last day is included: 7 days from day 100 end at 106. With days 0 nothing passes the range
  // test below.
  const int64_t last_day = first_day + days - 1;
  const int first_year = DateOfDayNumber(first_day).year, last_year = DateOfDayNumber(last_day).year;
  // The day number of every month's first day in the years of the range, asked of every date
  // of the books.
  std::vector<std::array<int64_t, 12>> month_starts;
  for (int year = first_year; year <= last_year; ++year) {
    std::array<int64_t, 12>& starts = month_starts.emplace_back();
    for (int month = 1; month <= 12; ++month) starts[month - 1] = DayNumber(year, month, 1);
  }
  std::vector<Entry> entries;
  ScanContactDays(
      books, this_year,
      [&](const ContactDay& d) {
        for (int year = std::max(first_year, d.date.year); year <= last_year; ++year) {
          // DayInYear's result is used as a one-based day of the month: for 15 January, 14 is
          // added to the start of January.
          const int64_t day = month_starts[year - first_year][d.date.month - 1] + DayInYear(d.date, year) - 1;
          if (day < first_day || day > last_day) continue;
          std::string text = ContactDayName(d.record, books[d.book].business);
          text += "  ";
          text += DateKindText(d.kind);
          // A date from 1990 listed in 2030 shows (40), and in 1990 itself (0).
          if (d.date.year != kNoYear) text += " (" + std::to_string(year - d.date.year) + ")";
          entries.push_back({day, entries.size(), std::move(text)});
        }
      },
      listing.unreadable);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.day != b.day ? a.day < b.day : a.order < b.order; });
  for (const Entry& e : entries) {
    const BookDate date = DateOfDayNumber(e.day);
    listing.lines += kWeekdays[WeekdayOfDayNumber(e.day)];
    listing.lines += ' ' + TwoDigits(date.month) + '/' + TwoDigits(date.day) + "  " + e.text + '\n';
  }
  // Counts lines, not contacts: a range over several years can list one date more than once.
  listing.count = static_cast<int64_t>(entries.size());
  return listing;
}

#pragma once
// The list of qvl birthdays: the birthdays and important dates that fall in a run of days,
// in date order, one line each: "Fri 01/15  Ann Lee  birthday (40)". The age (the years
// since, for an important date) is told where the year is known; a date is listed from the
// day itself on, never before it.
#include <cstdint>
#include <string>
#include <vector>

#include "interchange/date_events.h"

struct BirthdayListing {
  std::string lines;  // UTF-8, each ended by a line feed
  int64_t count = 0;
  std::vector<std::string> unreadable;  // ScanContactDays's lines
};

// The dates of the books' contacts on the days first_day to first_day + days - 1 (day
// numbers, book_dates.h). this_year, today's, places two-digit years. The dates of one day
// keep book order.
BirthdayListing ListBirthdays(const std::vector<DatedBook>& books, int64_t first_day, int64_t days, int this_year);

/*
 * Reads dates from text, writes them compactly and converts between calendar dates and day
 * numbers. Both readers pick the parts out by fixed positions with Digits and hand them to Valid,
 * which alone fills the caller's date; when a reader returns false, that date is as it was. The
 * day arithmetic checks nothing and expects a real month and day.
 */
#include "text/book_dates.h"

#include <cstdio>

namespace {

// False also when the text is too short, so callers may ask for positions past its end. A failure
// can leave value half read; the next attempt starts it from 0 again.
bool Digits(std::string_view text, size_t at, size_t n, int& value) {
  if (at + n > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The month must be 1 to 12, as it indexes the table; Valid checks that first.
int DaysIn(int month, int year) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Without a year February may have its 29th.
  if (month != 2 || year == kNoYear) return kDays[month - 1];
  return IsLeapYear(year) ? 29 : 28;
}

bool Valid(BookDate& date, int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > DaysIn(month, year)) return false;
  date = {year, month, day};
  return true;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool ReadBookDate(std::string_view text, int this_year, BookDate& date) {
  // Blanks around a date are not seen in the form, so they do not make it text.
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  int month = 0, day = 0, year = kNoYear;
  const size_t n = text.size();
  // The lengths tell the slash forms apart, and a text that starts like one but goes on otherwise
  // is refused here.
  if (n >= 5 && Digits(text, 0, 2, month) && text[2] == '/' && Digits(text, 3, 2, day)) {
    if (n == 5) return Valid(date, kNoYear, month, day);
    if (n == 10 && text[5] == '/' && Digits(text, 6, 4, year)) return Valid(date, year, month, day);
    if (n == 8 && text[5] == '/' && Digits(text, 6, 2, year)) {
      // Two digits only: the year not after this one.
      year += this_year / 100 * 100;
      // With this_year 2025, "86" becomes 2086 and then 1986, while "25" stays 2025.
      if (year > this_year) year -= 100;
      return Valid(date, year, month, day);
    }
    return false;
  }
  if (n == 10 && Digits(text, 0, 4, year) && text[4] == '-' && Digits(text, 5, 2, month) && text[7] == '-' &&
      Digits(text, 8, 2, day))
    return Valid(date, year, month, day);
  if (n == 8 && Digits(text, 0, 4, year) && Digits(text, 4, 2, month) && Digits(text, 6, 2, day))
    return Valid(date, year, month, day);
  if (text.substr(0, 2) != "--") return false;
  if (n == 7 && Digits(text, 2, 2, month) && text[4] == '-' && Digits(text, 5, 2, day))
    return Valid(date, kNoYear, month, day);
  if (n == 6 && Digits(text, 2, 2, month) && Digits(text, 4, 2, day)) return Valid(date, kNoYear, month, day);
  return false;
}

// Each branch sets after to the end of the date it recognised; 0 means no form fitted. For
// "1986-04-15" the compact attempt fails at the first dash and the dashed one gives 10.
bool ReadCardDate(std::string_view value, int omit_year, BookDate& date) {
  int year = kNoYear, month = 0, day = 0;
  size_t after = 0;
  if (value.substr(0, 2) == "--") {
    if (Digits(value, 2, 2, month) && Digits(value, 4, 2, day))
      after = 6;
    else if (value.size() >= 7 && Digits(value, 2, 2, month) && value[4] == '-' && Digits(value, 5, 2, day))
      after = 7;
  } else if (Digits(value, 0, 4, year)) {
    if (Digits(value, 4, 2, month) && Digits(value, 6, 2, day))
      after = 8;
    else if (value.size() >= 10 && value[4] == '-' && Digits(value, 5, 2, month) && value[7] == '-' &&
             Digits(value, 8, 2, day))
      after = 10;
  }
  // A time may follow a full date; nothing else may.
  const bool whole = after > 0 && (after == value.size() || (year != kNoYear && value[after] == 'T'));
  // "19860415T120000" passes, its time unread, but "--0415T12" does not. The omitted year is
  // dropped before the check, so with omit_year 1604 "16040415" becomes 15 April without a year.
  return whole && Valid(date, year == omit_year ? kNoYear : year, month, day);
}

std::string CompactDateText(const BookDate& date) {
  // Written digit by digit where the date fits its digits, as every date read does: every
  // card written carries one, and a formatted print costs more than the rest of the card.
  const auto digits = [](char* at, int value, int count) {
    // Fills from the last digit back, so a short value gets leading zeros: 4 in two places is
    // "04". Higher digits would be lost, hence the range checks below.
    for (int i = count - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
  };
  const bool fits = date.month >= 0 && date.month <= 99 && date.day >= 0 && date.day <= 99;
  if (fits && date.year == kNoYear) {
    std::string text = "--0000";
    digits(&text[2], date.month, 2);
    digits(&text[4], date.day, 2);
    return text;
  }
  if (fits && date.year >= 0 && date.year <= 9999) {
    std::string text(8, '0');
    digits(&text[0], date.year, 4);
    digits(&text[4], date.month, 2);
    digits(&text[6], date.day, 2);
    return text;
  }
  // For dates outside those ranges, which the readers do not produce; snprintf cuts at 15
  // characters.
  char text[16];
  if (date.year == kNoYear)
    std::snprintf(text, sizeof text, "--%02d%02d", date.month, date.day);
  else
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
  return text;
}

// The days-from-civil reckoning: years from March, so the leap day ends a year.
int64_t DayNumber(int year, int month, int day) {
  // January and February count as months 10 and 11 of the year before: 1 January 1970 has y 1969,
  // era 4, year_of_era 369 and day_of_year 306, which comes out as day 0.
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // Rounds down, where plain division rounds towards zero: year -1 belongs to era -1 as its year
  // 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  // Gives the days before the month, counted from March: 0 for March, 31 for April, 61 for May.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The inverse of DayNumber, through the same eras of 400 years or 146097 days.
BookDate DateOfDayNumber(int64_t day_number) {
  const int64_t z = day_number + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t day_of_era = z - era * 146097;
  // Takes out the leap days so that dividing by 365 works. The last term matters on the final day
  // of an era: 146096 would otherwise give year 400 instead of 399.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Months from March, 0 to 11; 10 and 11 are January and February, which the year below moves on
  // by one.
  const int64_t mp = (5 * day_of_year + 2) / 153;
  BookDate date;
  date.day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = static_cast<int>(year_of_era + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

int WeekdayOfDayNumber(int64_t day_number) {
  // 1 January 1970 was a Thursday.
  const int64_t w = (day_number + 4) % 7;
  // The remainder keeps the sign of a day before 1970: day -5 gives -1, which becomes 6, a
  // Saturday.
  return static_cast<int>(w < 0 ? w + 7 : w);
}

int DayInYear(const BookDate& date, int year) {
  return date.month == 2 && date.day == 29 && !IsLeapYear(year) ? 28 : date.day;
}

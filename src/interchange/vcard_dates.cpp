#include "interchange/vcard_dates.h"

#include <algorithm>

#include "text/text_helpers.h"

namespace {

bool Digits(std::string_view text, size_t at, size_t n, int& value) {
  if (at + n > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

int DaysIn(int month, int year) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return kDays[month - 1];
  // Without a year February may have its 29th.
  const bool leap = year < 0 || (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return leap ? 29 : 28;
}

bool ValidDay(int month, int day, int year) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(month, year);
}

}  // namespace

VCardBirthDay BirthDateToVCard(std::string_view text, int this_year) {
  int month = 0, day = 0, year = -1;
  bool date = false;
  if (text.size() >= 5 && Digits(text, 0, 2, month) && text[2] == '/' && Digits(text, 3, 2, day)) {
    if (text.size() == 5) {
      date = true;
    } else if (text.size() == 10 && text[5] == '/' && Digits(text, 6, 4, year)) {
      date = true;
    } else if (text.size() == 8 && text[5] == '/' && Digits(text, 6, 2, year)) {
      // Two digits only: the year not after this one.
      year += this_year / 100 * 100;
      if (year > this_year) year -= 100;
      date = true;
    }
  } else if (text.size() == 10 && Digits(text, 0, 4, year) && text[4] == '-' && Digits(text, 5, 2, month) &&
             text[7] == '-' && Digits(text, 8, 2, day)) {
    date = true;
  } else if (text.size() == 8 && Digits(text, 0, 4, year) && Digits(text, 4, 2, month) && Digits(text, 6, 2, day)) {
    date = true;
  } else if (text.size() == 7 && text.substr(0, 2) == "--" && Digits(text, 2, 2, month) && text[4] == '-' &&
             Digits(text, 5, 2, day)) {
    date = true;
  } else if (text.size() == 6 && text.substr(0, 2) == "--" && Digits(text, 2, 2, month) && Digits(text, 4, 2, day)) {
    date = true;
  }
  if (!date || !ValidDay(month, day, year)) return {true, std::string(text)};
  if (year < 0) return {false, "--" + TwoDigits(month) + TwoDigits(day)};
  std::string value = std::to_string(year);
  value.insert(0, 4 - std::min<size_t>(4, value.size()), '0');
  return {false, value + TwoDigits(month) + TwoDigits(day)};
}

std::string BirthDateFromVCard(std::string_view value, int omit_year) {
  int year = -1, month, day;
  size_t after = 0;
  if (value.compare(0, 2, "--") == 0) {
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
  const bool whole = after > 0 && (after == value.size() || (year >= 0 && value[after] == 'T'));
  if (!whole || !ValidDay(month, day, year == omit_year ? -1 : year)) return std::string(value);
  // Written into a text of its final length: the date of every card comes through here.
  const bool with_year = year >= 0 && year != omit_year;
  std::string date(with_year ? 10 : 5, '/');
  PutTwoDigits(&date[0], month);
  PutTwoDigits(&date[3], day);
  if (with_year) {
    PutTwoDigits(&date[6], year / 100);
    PutTwoDigits(&date[8], year);
  }
  return date;
}

#include "interchange/vcard_dates.h"

#include "text/book_dates.h"
#include "text/text_helpers.h"

VCardBirthDay BirthDateToVCard(std::string_view text, int this_year) {
  BookDate date;
  if (!ReadBookDate(text, this_year, date)) return {true, std::string(text)};
  return {false, CompactDateText(date)};
}

std::string BirthDateFromVCard(std::string_view value, int omit_year) {
  BookDate date;
  if (!ReadCardDate(value, omit_year, date)) return std::string(value);
  // Written into a text of its final length: the date of every card comes through here.
  const bool with_year = date.year != kNoYear;
  std::string text(with_year ? 10 : 5, '/');
  PutTwoDigits(&text[0], date.month);
  PutTwoDigits(&text[3], date.day);
  if (with_year) {
    PutTwoDigits(&text[6], date.year / 100);
    PutTwoDigits(&text[8], date.year);
  }
  return text;
}

#include "interchange/vcard_dates.h"

#include "text/book_dates.h"
#include "text/text_helpers.h"

namespace {

std::string BookDateText(const BookDate& date) {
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

// Whether a typed text is the card's date: read in the card's own year, a two-digit year is
// that year where its digits are the year's; a date without a year only by one without
// (any year of the reading serves).
bool TypedNamesDate(std::string_view typed, const BookDate& card) {
  BookDate date;
  if (!ReadBookDate(typed, card.year == kNoYear ? 2000 : card.year, date)) return false;
  return date.year == card.year && date.month == card.month && date.day == card.day;
}

}  // namespace

VCardBirthDay BirthDateToVCard(std::string_view text, int this_year) {
  BookDate date;
  if (!ReadBookDate(text, this_year, date)) return {true, std::string(text), {}};
  VCardBirthDay bday{false, CompactDateText(date), {}};
  if (BookDateText(date) != text) bday.typed.assign(text);
  return bday;
}

void AppendBirthDayParameters(std::string& out, const VCardBirthDay& bday) {
  if (bday.is_text) {
    out += ";VALUE=text";
    return;
  }
  if (bday.typed.empty()) return;
  // A typed date is digits, "/", "-" and blanks; one with blanks is quoted, which no reader
  // can take for the blanks around a value.
  const bool quoted = bday.typed.find(' ') != std::string::npos;
  out += ';';
  out += kTypedDateParameter;
  out += quoted ? "=\"" : "=";
  out += bday.typed;
  if (quoted) out += '"';
}

std::string BirthDateFromVCard(std::string_view value, int omit_year, std::string_view typed) {
  BookDate date;
  if (!ReadCardDate(value, omit_year, date)) return std::string(value);
  if (!typed.empty() && TypedNamesDate(typed, date)) return std::string(typed);
  return BookDateText(date);
}

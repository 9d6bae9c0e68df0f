#pragma once
// The birth date (and the other date) between the book's free text and a vCard date. The book
// keeps what was typed; where that is a date the book's reader takes (book_dates.h) the card
// says it as a date, anything else as text. A card's date comes into the book with its
// four-digit year, MM/DD/YYYY, which fills the 10-character field; but the book's own cards
// carry the text as it was typed where the date alone would not give it back.
#include <string>
#include <string_view>

// The parameter of a date property that holds the date as the book has it typed ("03/04/61",
// "1961-03-04", " 03/04"). Other readers pass over it and keep the value, a date for them too.
inline constexpr const char* kTypedDateParameter = "X-QUORVEL-TYPED";

// The BDAY property for a BirthDate: "BDAY:19960415", "BDAY:--0415" or "BDAY;VALUE=text:" and
// the escaped text (the caller escapes). this_year decides the century of a two-digit year,
// and only of one: not after this year.
struct VCardBirthDay {
  bool is_text;
  std::string value;  // the date, or the text unescaped
  std::string typed;  // the text typed, where the date would read back as another; else empty
};
VCardBirthDay BirthDateToVCard(std::string_view birth_date, int this_year);

// Appends the parameters the property takes before its value: ";VALUE=text" for a text, the
// typed text's where there is one.
void AppendBirthDayParameters(std::string& out, const VCardBirthDay& bday);

// A BDAY value as the BirthDate: a date (YYYYMMDD, YYYY-MM-DD, either with a time after it,
// --MMDD, --MM-DD) as MM/DD/YYYY or MM/DD; anything else as written. omit_year is a year that
// stands for "no year" (Apple writes 1604 and says so in X-APPLE-OMIT-YEAR), or 0. typed is
// the value of kTypedDateParameter, taken in place of the date only while it still names that
// date: a card whose date was changed elsewhere gives the new date.
std::string BirthDateFromVCard(std::string_view value, int omit_year, std::string_view typed = {});

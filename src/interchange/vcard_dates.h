#pragma once
// The birth date (and the other date) between the book's free text and a vCard date. The book
// keeps what was typed; where that is a date the book's reader takes (book_dates.h) the card
// says it as a date, anything else as text. A card's date comes into the book with its
// four-digit year, MM/DD/YYYY, which fills the 10-character field.
#include <string>
#include <string_view>

// The BDAY property for a BirthDate: "BDAY:19960415", "BDAY:--0415" or "BDAY;VALUE=text:" and
// the escaped text (the caller escapes). this_year decides the century of a two-digit year,
// and only of one: not after this year.
struct VCardBirthDay {
  bool is_text;
  std::string value;  // the date, or the text unescaped
};
VCardBirthDay BirthDateToVCard(std::string_view birth_date, int this_year);

// A BDAY value as the BirthDate: a date (YYYYMMDD, YYYY-MM-DD, either with a time after it,
// --MMDD, --MM-DD) as MM/DD/YYYY or MM/DD; anything else as written. omit_year is a year that
// stands for "no year" (Apple writes 1604 and says so in X-APPLE-OMIT-YEAR), or 0.
std::string BirthDateFromVCard(std::string_view value, int omit_year);

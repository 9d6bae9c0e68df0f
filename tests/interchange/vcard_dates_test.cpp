#include "interchange/vcard_dates.h"

#include <gtest/gtest.h>

namespace {

// The year passed in, 2026, settles the century of two digits: 26 gives 2026, but 27 would lie
// ahead and gives 1927. A day its month lacks makes the input text, as with 02/29/01, yet 02/29
// without a year counts as a date.
TEST(VCardDates, BirthDatesBecomeDatesWhereTheyAreDatesAndTextElsewhere) {
  struct Case {
    const char* birth_date;
    bool is_text;
    const char* value;
  };
  const Case cases[] = {
      {"04/15/96", false, "19960415"},   {"04/15/26", false, "20260415"},   {"04/15/27", false, "19270415"},
      {"02/29/00", false, "20000229"},   {"02/29/01", true, "02/29/01"},    {"12/31", false, "--1231"},
      {"02/29", false, "--0229"},        {"13/01/90", true, "13/01/90"},    {"4/15/96", true, "4/15/96"},
      // Four digits are the year as written, far back or not.
      {"05/01/1920", false, "19200501"}, {"12/31/1899", false, "18991231"}, {"02/29/1900", true, "02/29/1900"},
      {"1975-04-23", false, "19750423"}, {"19750423", false, "19750423"},   {"--05-01", false, "--0501"},
      {"soon", true, "soon"},            {"05/01/192", true, "05/01/192"},
  };
  for (const Case& c : cases) {
    const VCardBirthDay b = BirthDateToVCard(c.birth_date, 2026);
    EXPECT_EQ(b.is_text, c.is_text) << c.birth_date;
    EXPECT_EQ(b.value, c.value) << c.birth_date;
    // What goes out as a date comes back as that date, with its four-digit year.
    if (!b.is_text) {
      // Compares vCard values and not the book's text, since 04/15/27 comes back as 04/15/1927.
      EXPECT_EQ(BirthDateToVCard(BirthDateFromVCard(b.value, 0), 2026).value, b.value) << c.birth_date;
    }
  }
}

TEST(VCardDates, CardDatesBecomeTheBooksForm) {
  struct Case {
    const char* value;
    // A year equal to this one stands for no year and is dropped: 1604-03-21 with 1604 gives
    // 03/21. The cases with 0 keep their year.
    int omit_year;
    const char* birth_date;
  };
  // A time after the day is dropped, but what is no full, real date comes back unchanged: 1996-04
  // lacks a day and April has no 31st.
  const Case cases[] = {
      {"19960415", 0, "04/15/1996"}, {"1996-04-15", 0, "04/15/1996"}, {"1996-04-15T00:00:00Z", 0, "04/15/1996"},
      {"1920-05-01", 0, "05/01/1920"}, {"1899-12-31", 0, "12/31/1899"},
      {"--0415", 0, "04/15"},       {"--04-15", 0, "04/15"},       {"1604-03-21", 1604, "03/21"},
      {"1996-04", 0, "1996-04"},    {"19960431", 0, "19960431"},   {"1996-04-15x", 0, "1996-04-15x"},
      {"April 15", 0, "April 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(BirthDateFromVCard(c.value, c.omit_year), c.birth_date) << c.value;
}

// A date the card's value alone would give back in another form carries the text typed, and
// the text typed comes back from it.
TEST(VCardDates, ADateTypedInAnotherFormCarriesItsText) {
  struct Case {
    const char* birth_date;
    const char* params;
  };
  const Case cases[] = {
      {"04/15/96", ";X-QUORVEL-TYPED=04/15/96"}, {"04/15/1996", ""},
      {"04/15", ""},                             {"1996-04-15", ";X-QUORVEL-TYPED=1996-04-15"},
      {"--0415", ";X-QUORVEL-TYPED=--0415"},     {" 04/15 ", ";X-QUORVEL-TYPED=\" 04/15 \""},
      {"soon", ";VALUE=text"},
  };
  for (const Case& c : cases) {
    const VCardBirthDay b = BirthDateToVCard(c.birth_date, 2026);
    std::string params;
    AppendBirthDayParameters(params, b);
    EXPECT_EQ(params, c.params) << c.birth_date;
    if (!b.is_text) {
      EXPECT_EQ(BirthDateFromVCard(b.value, 0, b.typed), c.birth_date);
    }
  }
}

// The text typed stands for the card's date only while it names that date: a card whose date
// was changed elsewhere gives the new one.
TEST(VCardDates, ATypedTextIsTakenOnlyWhileItNamesTheCardsDate) {
  struct Case {
    const char* value;
    const char* typed;
    const char* birth_date;
  };
  const Case cases[] = {
      {"19610304", "03/04/61", "03/04/61"},     {"19610304", "1961-03-04", "1961-03-04"},
      {"--0304", "--03-04", "--03-04"},         {"19610305", "03/04/61", "03/05/1961"},
      {"19620304", "03/04/61", "03/04/1962"},   {"19610304", "03/04/1961x", "03/04/1961"},
      {"--0304", "03/04/61", "03/04"},          {"--0304", "03/04/99", "03/04"},
      {"19610304", "--0304", "03/04/1961"},     {"19610304", "spring", "03/04/1961"},
      {"spring", "03/04/61", "spring"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BirthDateFromVCard(c.value, 0, c.typed), c.birth_date) << c.value << " " << c.typed;
}

}  // namespace

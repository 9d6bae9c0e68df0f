#include "text/book_dates.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(BookDates, TheBooksFormsAreDatesAndNothingElseIs) {
  struct Case {
    const char* text;
    bool date;
    int year, month, day;
  };
  // Read in 2026: a two-digit year is the last of its digits not after 2026.
  const Case cases[] = {
      {"04/15/26", true, 2026, 4, 15},  {"04/15/27", true, 1927, 4, 15},   {"01/01/00", true, 2000, 1, 1},
      {"04/15/1986", true, 1986, 4, 15}, {"12/31", true, kNoYear, 12, 31}, {"1975-04-23", true, 1975, 4, 23},
      {"19750423", true, 1975, 4, 23},   {" 04/15/86 ", true, 1986, 4, 15},   {"--05-01", true, kNoYear, 5, 1}, {"--0501", true, kNoYear, 5, 1},
      // The leap day: in a leap year, or without a year.
      {"02/29/00", true, 2000, 2, 29},  {"02/29", true, kNoYear, 2, 29},  {"02/29/01", false, 0, 0, 0},
      {"02/29/1900", false, 0, 0, 0},   {"2024-02-30", false, 0, 0, 0},
      // Free text, and forms the book does not hold, are not guessed at.
      {"4/15/96", false, 0, 0, 0},      {"13/01/90", false, 0, 0, 0},     {"00/10/90", false, 0, 0, 0},
      {"April 15", false, 0, 0, 0},     {"04/15/1986x", false, 0, 0, 0},  {"", false, 0, 0, 0},
      {"05/01/192", false, 0, 0, 0},    {"--13-01", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    BookDate d;
    ASSERT_EQ(ReadBookDate(c.text, 2026, d), c.date) << c.text;
    if (!c.date) continue;
    EXPECT_EQ(d.year, c.year) << c.text;
    EXPECT_EQ(d.month, c.month) << c.text;
    EXPECT_EQ(d.day, c.day) << c.text;
  }
}

// Each part at its full width, zeros before it; a year past four digits as long as it is.
TEST(BookDates, CompactDatesKeepEveryDigit) {
  struct Case {
    BookDate date;
    const char* text;
  };
  for (const Case& c : {Case{{1986, 4, 15}, "19860415"}, Case{{5, 1, 2}, "00050102"}, Case{{kNoYear, 7, 4}, "--0704"},
                        Case{{kNoYear, 12, 31}, "--1231"}, Case{{12345, 10, 9}, "123451009"}})
    EXPECT_EQ(CompactDateText(c.date), c.text) << c.date.year;
}

TEST(BookDates, DayNumbersRunWithTheCalendar) {
  EXPECT_EQ(DayNumber(1970, 1, 1), 0);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);
  EXPECT_EQ(WeekdayOfDayNumber(DayNumber(2027, 1, 1)), 5);   // a Friday
  EXPECT_EQ(WeekdayOfDayNumber(DayNumber(1969, 12, 31)), 3);  // a Wednesday, before day 0
  // Every day of five centuries comes back as itself, one after the other.
  int64_t expected = DayNumber(1800, 1, 1);
  for (int year = 1800; year < 2300; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= 31; ++day) {
        BookDate d;
        char text[11];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, day, year);
        if (!ReadBookDate(text, 2026, d)) continue;
        ASSERT_EQ(DayNumber(year, month, day), expected) << text;
        const BookDate back = DateOfDayNumber(expected++);
        ASSERT_EQ(back.year * 10000 + back.month * 100 + back.day, year * 10000 + month * 100 + day) << text;
      }
}

TEST(BookDates, TheLeapDayFallsOnTheTwentyEighthInCommonYears) {
  const BookDate leap_day{1996, 2, 29}, other{1996, 3, 1};
  EXPECT_EQ(DayInYear(leap_day, 2027), 28);
  EXPECT_EQ(DayInYear(leap_day, 2028), 29);
  EXPECT_EQ(DayInYear(leap_day, 2100), 28);
  EXPECT_EQ(DayInYear(other, 2027), 1);
}

}  // namespace

#pragma once
// The dates of a record: the birth date and the other date are free text, which is a date
// where it is written in a form the book holds (MM/DD/YYYY, MM/DD/YY, MM/DD, YYYY-MM-DD,
// YYYYMMDD, --MM-DD, --MMDD), and a card's date is one of the vCard forms. One reader for
// each, shared by the vCard reader and writer and by qvl birthdays, so a date the calendar
// shows is the date a card carries. And the day arithmetic they need.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kNoYear = -1;

struct BookDate {
  int year = kNoYear;  // kNoYear for a date without one (MM/DD, --MM-DD)
  int month = 0, day = 0;
};

// A date of the book's forms. A two-digit year is the last year of those digits not after
// this_year. 29 February only in a leap year, or without a year. Blanks around it do not
// count. False for anything else: free text is never guessed at.
bool ReadBookDate(std::string_view text, int this_year, BookDate& date);

// A vCard date value: YYYYMMDD or YYYY-MM-DD (either with a time after it), --MMDD, --MM-DD.
// omit_year is a year that stands for "no year" (Apple writes 1604 and says so in
// X-APPLE-OMIT-YEAR), or 0.
bool ReadCardDate(std::string_view value, int omit_year, BookDate& date);

// The date as vCard and iCalendar write it: "19860415", or "--0415" without a year.
std::string CompactDateText(const BookDate& date);

bool IsLeapYear(int year);

// Days from 1 January 1970 (negative before it), in the proleptic Gregorian calendar.
int64_t DayNumber(int year, int month, int day);
BookDate DateOfDayNumber(int64_t day_number);
// 0 for Sunday.
int WeekdayOfDayNumber(int64_t day_number);

// The day of the month a yearly date falls on in year: 29 February is 28 February in a
// year without one.
int DayInYear(const BookDate& date, int year);

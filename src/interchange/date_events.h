#pragma once
// The birthdays and other dates ("Important Date" in the printout) of the contacts of one or
// more books, read as qvl birthdays lists them and writes them as calendar events. The books
// are only read: no lock, so this runs beside the screen program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "text/book_dates.h"

struct DatedBook {
  std::string file;
  bool business = false;  // its contacts are named "[Company] First Last"
};

enum class DateKind { Birthday, Other };

// One date of one contact. A year before 1 counts as none: no one was born in the year 0.
struct ContactDay {
  const ContactRecord& record;
  size_t book;    // in the books scanned
  int64_t index;  // in its book
  int64_t book_records;
  DateKind kind;
  BookDate date;
};

// Calls visit for each date of every record of the books, book by book in book order, the
// birth date before the other date. A date field whose text is no date (book_dates.h) is not
// guessed at: each such contact gives one line to unreadable ("qvl.db: Ann Lee (00012): not
// a date: BirthDate \"soon\""). this_year places two-digit years.
void ScanContactDays(const std::vector<DatedBook>& books, int this_year,
                     const std::function<void(const ContactDay&)>& visit, std::vector<std::string>& unreadable);

// The contact's name in UTF-8: "[Company] First Last" for the business book's, else "First
// Last", or "[Company]" when both are empty.
std::string ContactDayName(const ContactRecord& record, bool business);
void AppendContactDayName(std::string& out, const ContactRecord& record, bool business);
// "birthday", or "Important Date" as the printout calls the other date.
const char* DateKindText(DateKind kind);

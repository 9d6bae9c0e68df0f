#pragma once
// The search: the records of the current book whose first name, last name, company or
// country holds a piece of text, the letters a to z in either case.
#include <cstdint>
#include <string>

// Writes the list line of every matching record, in book order, into the list file list_file
// and gives the number of matches. The help bar shows the scan's progress.
int32_t SearchRecords(const std::string& list_file, const std::string& search_text);

// The percentage to show before record i of count is read, or -1 for none: i / count of 100,
// halves going up, once it is 10 or more above the one shown last (kept in shown).
int SearchProgress(int64_t i, int64_t count, uint8_t& shown);
// The first i at which SearchProgress shows a percentage, given the one shown last; past
// count when none is left to show. Every record of the book is asked about, so the scan asks
// SearchProgress only from there.
int64_t SearchProgressDue(int64_t count, uint8_t shown);

// The main menu's "Search for Names".
void SearchCommand();

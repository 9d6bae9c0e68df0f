#pragma once
// The search: the records of the current book whose first name, last name, company or
// country holds a piece of text, the letters a to z in either case.
#include <cstdint>
#include <string>

// Writes the list line of every matching record, in book order, into the list file list_file
// and gives the number of matches. The help bar shows the scan's progress.
int32_t SearchRecords(const std::string& list_file, const std::string& search_text);

// The percentage the scan has reached at record i of count, halves going up.
int SearchPercent(int64_t i, int64_t count);

// The main menu's "Search for Names".
void SearchCommand();

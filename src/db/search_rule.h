#pragma once
// Which records a search finds: those whose First, Last, Company or Country holds the search
// text as one piece, letters a to z matched without regard to case. Other characters, the
// letters above code 127 among them, match only themselves. Shared by every way of searching
// a book, so that all of them find the same records.
#include <string>

#include "db/contact_record.h"

// The search text as it is compared: a to z turned to A to Z.
std::string UpperSearchText(const std::string& text);

// Whether record matches upper_text, a text from UpperSearchText. An empty text matches every
// record; the search commands never search for it.
bool MatchesSearchText(const ContactRecord& record, const std::string& upper_text);

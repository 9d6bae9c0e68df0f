#pragma once
// The search of a book from the shell: the records the screen's search finds, one line each.
#include <cstdint>
#include <string>

#include "platform/dos_file.h"

// Writes a line for every record of the book file book that matches text (code page 437),
// in book order: name, company, phone 1, phone 2 and city, separated by tabs, in UTF-8, ended
// by a line feed. With all, text is looked for in every field instead of the screen's four.
// A missing book has no records. Returns the number of matches.
int64_t SearchBook(const std::string& book, const std::string& text, bool all, DosFile& out);

// The same for a text (UTF-8) with letters the book cannot hold, which only the cards kept
// beside its records may: the records whose card's name, nickname, company or country (any
// property with all) holds text, a to z in either case.
int64_t SearchKeptCards(const std::string& book, std::string_view utf8, bool all, DosFile& out);

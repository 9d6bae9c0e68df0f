#pragma once
// Views of a book's contacts with their kept cards, for the shell: the mail programs' address
// query and one contact shown whole. They read the book and its cards; nothing is written.
#include <cstdint>
#include <string>
#include <string_view>

// The answer to a mail program's query (MailQueryAnswer) for the book file book, shown as
// shown_book: every e-mail address of the contacts that query (UTF-8) finds. found: how many.
std::string MailQueryOfBook(const std::string& book, std::string_view shown_book, std::string_view query,
                            int64_t& found);

// The contacts of book that text (UTF-8) names: the record of that number where text is a
// number, else those the search finds (first or last name, company, country). Each is written
// whole (ContactText), or, with vcard, as its card as export gives it; a blank line between
// two. Returns how many.
int64_t ShowContacts(const std::string& book, std::string_view text, bool vcard, std::string& out);

#pragma once
// The answer to a mail program's address query, as mutt, neomutt and aerc read it from the
// command they are given (query_command): a first line of text, which they show as a
// message, then one line for each e-mail address found: the address, a tab, the name, a tab
// and a note (the company), ended by a line feed.
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"

struct MailAddress {
  std::string address, name, note;  // UTF-8
};

// Appends the e-mail addresses of one contact (its record and its card) that query (UTF-8)
// finds: every address of the contact when it is found in a name of the contact (the record's
// first and last name, the card's formatted name and nicknames) or its company, else each
// address it is found in. Letters are compared as the book's search compares them, a letter
// outside code page 437 as its nearest (so "lukasz" finds Łukasz).
void FindMailAddresses(const ContactRecord& record, std::string_view card, std::string_view query,
                       std::vector<MailAddress>& out);

// The whole answer: "N e-mail addresses found in BOOK", then a line for each address.
std::string MailQueryAnswer(const std::vector<MailAddress>& found, std::string_view book);

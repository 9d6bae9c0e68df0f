#pragma once
// Contacts from a vCard or CSV file put into a book: all of them in one rewrite of the book,
// so an import costs about what one insertion does, and nothing is written unless the whole
// file could be read.
#include <cstdint>
#include <string>

#include "interchange/contact_fields.h"
#include "interchange/csv_reader.h"
#include "interchange/line_input.h"

struct ImportOptions {
  bool by_uid = true;  // a card with this folder's UID replaces its record
  bool keep_cards = true;  // a card that holds more than its record is kept beside it
  bool skip_present = true;  // a contact the book holds already is not added again
  bool report = false;  // gather ImportSummary::report
  CsvOptions csv;
};

struct ImportSummary {
  int64_t imported = 0;  // added under a number of their own
  int64_t replaced = 0;  // put in place of the stored record their UID names
  int64_t unchanged = 0;  // equal to the stored record their UID names
  bool keeps_cards = false;  // the cards were kept beside the records
  int64_t cards_kept = 0;    // contacts whose card is kept beside the record: it holds more
  int64_t present = 0;    // held by a record of the book already, left out
  ImportTally tally;
  // With options.report, a line for every loss of a contact added or replaced, UTF-8: the
  // contact's name (or company), a tab, what was lost, a tab, the value as the file had it.
  std::string report;
};

// The format of an input whose name tells none (standard input), from its first line, which
// stays to be read: vCard when it is BEGIN:VCARD (or blank, or there is none), else CSV, whose
// header or first row it is.
ContactFormat FormatOfFirstLine(LineInput& in);

// Reads every contact from in, gives each its number and contact date and puts them into the
// book file book (in the current book's order rule). A contact keeps the record number it
// carries when the book and the contacts before it do not hold it already; the others take
// the counter's next numbers that no record of the book or the file holds, and the counter
// afterwards stands past every one of them. An empty contact date becomes today's. With
// options.by_uid, a card carrying this folder's UID of a record the book holds replaces that record
// (or leaves it, when they are equal) instead. With options.skip_present, a contact equal to a
// record of the book in every field but the number (and but the contact date, when it carries
// none) is left out. With options.keep_cards, each card that holds more than its record (a CSV
// row's card where its columns hold more) is kept beside it, in the book's cards file. False when the input has a fault:
// then nothing at all is written and error says where.
bool ImportContacts(LineInput& in, ContactFormat format, const std::string& book,
                    ImportSummary& summary, ReadError& error, const ImportOptions& options = {});

// The line an import ends with: how many contacts went into book (as it is shown), and what
// the records do not show of them: where the cards are kept, what the contacts keep on the
// card only ("3 contacts keep a second address on the card only"), else what was lost.
std::string ImportSummaryLine(const ImportSummary& summary, const std::string& book);

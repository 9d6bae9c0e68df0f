#pragma once
// The cards an import keeps beside the records it brings: each card that holds more than its
// record is written to the cards' work file as it is read, and takes its record's number once
// the import has given the numbers.
#include <cstdint>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "db/record_store.h"
#include "interchange/cards_file.h"
#include "interchange/contact_fields.h"
#include "interchange/import_replace.h"

struct ImportCards {
  CardsChange change;
  std::string book;
  int this_year = 0;
  struct Kept {
    size_t record;  // where its record stood as the reader gave it
    size_t at;      // in change.changes
  };
  std::vector<Kept> kept;
  std::vector<std::pair<size_t, uint64_t>> own_numbers;  // records with this folder's UID: their numbers
  std::string made;  // working room
  int64_t contacts_kept = 0;
};

// Starts keeping the cards of an import into book: the reader of tally hands each card on.
// Each is kept when it holds more than its record, which with made_to_hold_more (a CSV row's
// card, made only where the row holds more) needs no asking.
void BeginImportCards(const std::string& book, ImportTally& tally, ImportCards& cards, bool made_to_hold_more = false);
// Before the replacements are set aside: notes the numbers the records of this folder's UIDs carry.
void NoteOwnNumbers(const std::vector<ContactRecord>& records, const ImportTally& tally, ImportCards& cards);
// Once the records are numbered: every kept card takes its record's number, and a record that
// replaces a stored one without a card of its own leaves that one's card behind. present: the
// records left out as the book's already (DropPresent's taken), whose cards go to the records
// that hold them.
void NumberImportCards(const std::vector<ContactRecord>& records, const Replacements& replacing,
                       const std::vector<std::pair<size_t, uint64_t>>& present, ImportCards& cards);
// Once the new book is written (the prints of the old and the new one, which its rewrite took),
// the cards join its change, under the old book (so the old book still finds its own) and the
// new one; or, where the import leaves the book as it is (book_change null), they go in place
// under that book.
void FinishImportCards(ImportCards& cards, BookChange* book_change, const BookPrints* prints = nullptr);
// The import stopped: no card is kept.
void AbandonImportCards(ImportCards& cards);

#pragma once
// The cards kept beside a book's records: for each record that came from a vCard holding
// something the record cannot (an e-mail address, a third phone, a label, a photo, a name in
// letters outside code page 437), that card as it came, byte for byte, under the record's
// number. A record without one (made in the screen, or from a card the writer would write
// again from the record alone) has its card made from the record when it is asked for. List,
// search and the screen read only the book; this file is read by what shows or writes whole
// cards.
//
// The file is CardsFileName(book). It holds two generations: the cards of the book as it is
// (the new slot) and, as a difference from them, the cards of the book it replaced (the
// previous slot), each under the fingerprint (FingerprintOfBook) and size of its book. A
// change of a book writes the new book's work file, then this file's work file, renames this
// file in, then renames the book: in every crash state the book finds its own cards, the old
// book in the previous slot, the new in the new one, and an undo that puts the book's backup
// back finds them there too. A book that fits neither slot (changed by hand or by an older
// qvl) takes the new slot by record number, where a card is used only while it still names
// the record's contact: the record's fields always win over the card's.
//
// Layout, integers little-endian: the card texts one after another; the plan of each entry's
// card (BookFieldsPlan, 20 bytes: four offsets and the flags), the new slot's then the previous
// slot's, and "QVLPLAN1" with how many; the new slot's entries, then the previous slot's, each
// entry 32 bytes (packed record number, offset of its text, its length, the hash of the
// record's fields its text was last in step with); then a 64-byte trailer: "QVLCARD1", the new
// slot's fingerprint and book size, the previous slot's, where the entries begin, and how many
// each slot has. The plans lie among the texts, where no entry points, so that a reader which
// knows none reads the file as before; a file without them (from such a reader) is read too,
// and gets them at its next change. The previous slot is a difference from the
// new one, where an entry of length kNoCard says that record had no card then; or, with the
// top bit of its count set, its cards whole (where that is shorter: after an import into a
// book with few cards). The slots share the texts they have in common.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/book_change.h"
#include "interchange/vcard_rewrite.h"
#include "platform/dos_file.h"

struct CardEntry {
  uint64_t record_no = 0;   // PackedRecordNumber
  uint64_t offset = 0;      // of the card's text in the file
  uint64_t length = 0;      // kNoCard: none (a previous slot's entry only)
  uint64_t fields_hash = 0;  // SyncedFieldsHash of the record the text was last in step with
  BookFieldsPlan plan;       // of its text
};
inline constexpr uint64_t kNoCard = ~uint64_t{0};

// A book's cards, open for reading: the entries of the slot that fits the book, in order of
// record number.
struct BookCards {
  DosFile file;
  std::vector<CardEntry> entries;
  // Where the entry of each number the counter gives lies in entries (-1: none), for the
  // passes that look up every record of a big book; empty for a book of few cards.
  std::vector<int32_t> by_counter;
  // Whether the book fits one of the slots (see above): 1, 0, or -1 while not asked yet
  // (CardsFitBook), with the book and the fingerprints that would say so.
  int fits = 1;
  std::string book;
  uint64_t fingerprints[2] = {0, 0};
  // The bytes of the file last read, kept so that cards read in the file's order take one
  // read for many.
  std::vector<char, UnclearedAllocator<char>> window;  // filled by each read, never cleared first
  uint64_t window_at = 0;
  // The texts mapped whole where they are read ahead (ReadCardTextsAhead): the window is not
  // used then.
  const char* mapped = nullptr;
  uint64_t mapped_size = 0;
  uint64_t texts_end = 0;  // where the texts end and the entries begin
  bool planned = false;    // the file gave the entries' plans
};

// Opens the cards kept beside book. A missing file holds no cards. False with the reason when
// the file is damaged (then nothing is open).
bool OpenBookCards(const std::string& book, BookCards& cards, std::string& reason);
void CloseBookCards(BookCards& cards);
// Whether the book fits one generation of its cards; false for a book changed by hand or by
// an older program since. The book is read for it at the first asking only.
bool CardsFitBook(BookCards& cards);
// The entry of a record number (PackedRecordNumber), or nullptr when it has no card.
const CardEntry* FindCardEntry(const BookCards& cards, uint64_t record_no);
// The text of an entry's card, valid until the next read of cards.
std::string_view CardText(BookCards& cards, const CardEntry& entry);
inline void ReadCardText(BookCards& cards, const CardEntry& entry, std::string& text) {
  text.assign(CardText(cards, entry));
}
// For a pass that reads every card in another order than the file's (an export, in book
// order): the cards' texts are mapped (or, where that is refused, read) in one go where they
// take at most most bytes, so that no card costs a read of its own. Beyond that each is read
// where it lies, memory staying flat.
void ReadCardTextsAhead(BookCards& cards, size_t most);
inline constexpr size_t kCardTextsAheadMost = 64 * 1024 * 1024;
// Asks for the text of a card read ahead to be brought near while other work goes on: the
// cards a pass in book order gives out lie all over the file.
void PrefetchCardText(const BookCards& cards, const CardEntry& entry);

// A change of a book's cards, made beside the change of the book. The cards written anew are
// written to the work file as they come, so an import of many holds none of them in memory.
struct CardsChange {
  std::string book, target;  // target: the cards file, where a link to it leads
  DosFile out;
  // What the change does, in order: a card written anew (its record number may be set later)
  // or, of length kNoCard, a card dropped.
  std::vector<CardEntry> changes;
};

// Starts a change of the cards of book: its work file is created.
void BeginCardsChange(const std::string& book, CardsChange& change);
// Writes a card for a record whose fields hash to fields_hash, and gives its place among
// change.changes, where its record number may be set later (changes[at].record_no). Of two
// changes of one number, the later counts. lines: where the text's physical lines lie, where
// its reader found them.
size_t AddChangedCard(CardsChange& change, std::string_view text, uint64_t fields_hash, uint64_t record_no = 0,
                      const std::vector<PhysicalLineAt>* lines = nullptr);
// The record of that number keeps no card any more (deleted, or its card is made from it).
void DropCard(CardsChange& change, uint64_t record_no);
// Completes the work file. With book_change (whose new book is written whole), the work file
// joins it and goes in place at its commit, just before the book; without, the book stays as
// it is and the work file goes in place now. old_fingerprint and old_size are the book's
// before the change (they choose which of the old cards were its), new_ the new book's. The
// old book's cards that the change leaves alone carry over. A change that writes no card
// where none are kept leaves no file.
void FinishCardsChange(CardsChange& change, uint64_t old_fingerprint, int64_t old_size, uint64_t new_fingerprint,
                       int64_t new_size, BookChange* book_change = nullptr);
// Gives the change up: its work file goes, the cards file stays as it was.
void AbandonCardsChange(CardsChange& change);

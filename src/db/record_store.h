#pragma once
// The operations that read and change the current book. A book is changed only by writing a
// complete new copy and putting it in the book's place in one step; records stream through
// one at a time, so memory does not grow with the book.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "db/book_change.h"
#include "db/contact_record.h"
#include "platform/dos_file.h"

// The fingerprints (FingerprintOfBook) and sizes of a book before and after a change, taken as
// its records are read and written.
struct BookPrints {
  uint64_t old_fingerprint = 0;
  int64_t old_size = 0;
  uint64_t new_fingerprint = 0;
  int64_t new_size = 0;
};

// Puts a copy of record into the current book, after every record whose order key is not
// greater than its own.
void InsertRecord(const ContactRecord& record);
// Removes the first record whose RecordNo equals record's.
void DeleteRecord(const ContactRecord& record);
// What follows the screen's Edit and Delete of a record beside the book (the record's card):
// told of the stored record before and the record after (null for a Delete) once the new book
// is written, it joins the book's change, so that both go in place together. Set once at the
// program's start; the store itself knows nothing of it.
using RecordChangeFollower = void (*)(const std::string& book, const ContactRecord& before, const ContactRecord* after,
                                      BookChange& change, const BookPrints& prints);
void FollowRecordChanges(RecordChangeFollower follower);
// Stores an edited record under its own number, at the place its order key now gives: the
// book comes out as DeleteRecord then InsertRecord would leave it, written in one pass.
void ReplaceRecord(const ContactRecord& record);

// Puts the count records that records points at, already in book order among themselves,
// into the book file book in one rewrite: the book comes out as inserting them one by one in
// that order would leave it. A missing book is created. The records stay where they are, so
// a big import never holds them twice.
void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count);
// The same, leaving out every record of the book that drop accepts, in the same rewrite: what
// a re-import puts in place of the records it brings anew.
void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count,
                       const std::function<bool(const ContactRecord&)>& drop);
// Either, with a file that changes with the book (its cards): join, when given, is called once
// the new book's records are written, before the commit, with the change and the books'
// prints; the file joins the change (BookChangeAlso) and goes in place just before the book.
// drop may be null.
using BookChangeJoin = std::function<void(BookChange& change, const BookPrints& prints)>;
void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count,
                       const std::function<bool(const ContactRecord&)>* drop, const BookChangeJoin* join);

// Calls visit for every record of the book file book, in book order, with its index from 0
// and the number of records; the record is valid during the call only. A missing book has no
// records; one that is there but cannot be read stops the program, so no caller takes it for
// an empty book.
void ScanBook(const std::string& book,
              const std::function<void(const ContactRecord&, int64_t index, int64_t total)>& visit);

// Record n of the current book, counting from 1; the caller keeps n within RecordCount().
void ReadRecordAt(int32_t n, ContactRecord& record);

// Reads the current book into record until a record's RecordNo equals number. When none
// does, record is the not-found record: RecordNo "0", Company "(Error! Not on File!)", the
// other fields as the last read left them. True when the number was found.
bool FindRecord(const std::string& number, ContactRecord& record);

// Writes the list line of every record of the current book that keep accepts, in book order,
// as 81-byte records (length, then 80 characters filled with blanks) into the file list_file,
// and gives their number. The current book is seen as RecordCount sees it: one that cannot be
// read lists nothing. When there are records, progress is told (0, count) before the first is
// read, and gives the i, from 1, before whose record it is to be told (i, count) next; past
// count, it is told nothing more.
using ListFilter = std::function<bool(const ContactRecord&)>;
using ListProgress = std::function<int64_t(int64_t i, int64_t count)>;
int32_t BuildRecordList(const std::string& list_file, const ListFilter& keep,
                        const ListProgress& progress);
// Every record, the help bar saying "Formatting..." while the list is made.
void BuildRecordList(const std::string& list_file);

inline constexpr const char* kNotOnFileCompany = "(Error! Not on File!)";

#include "db/record_store.h"

#include <new>

#include "config/ini_file.h"
#include "db/book_change.h"
#include "db/book_fingerprint.h"
#include "platform/dos_file.h"
#include "screen/bars.h"

namespace {

// The next record of a book where the file layer holds it, valid until the next read: scans
// look at every record and copy only what they keep. The record is plain bytes, alignment 1.
const ContactRecord& NextRecord(DosFile& book) {
  return *std::launder(reinterpret_cast<const ContactRecord*>(FileReadRecordInPlace(book)));
}

// The book an insertion or deletion changes: the current one, or qvl.db when there is none.
std::string BookToChange() {
  std::string book = CurrentBookName();
  // A book the user has made read-only is neither replaced nor quietly passed over for
  // qvl.db, where the record would go unseen: the change stops naming it.
  if (!book.empty()) FileCheckReplaceable(book);
  // A book that is named but not made yet (a first record in the business book) is made
  // under its own name: in qvl.db it would stand in another book's order, out of sight.
  // The rewrite makes it by its rename.
  if (!book.empty() && !FileNameTaken(book)) return book;
  if (!book.empty()) FileLinkTarget(book);  // a link that leads nowhere stops, naming it
  if (book.empty() || !FileExists(book)) {
    book = kFallbackBookName;
    FileCheckReplaceable(book);
    // FileExists also says no to a qvl.db it cannot open; only a name that is free at all
    // may be created, so an existing book is never emptied here.
    if (!FileNameTaken(book)) MakeEmptyBook(book);
    IniWriteString("currentfile", book, kIniFileName);
  }
  return book;
}

// Opens book for a scan and gives its number of whole records; with none, nothing is left
// open. A book that is not there has none. One the user may not read has none for a listing,
// which shows an empty book as the count does, and stops a scan that must see every record.
int64_t OpenScan(DosFile& f, const std::string& book, bool unreadable_is_empty) {
  if (unreadable_is_empty) {
    if (!FileOpenReadable(f, book, kContactRecordSize)) return 0;
  } else {
    if (!FileNameTaken(book)) return 0;
    FileOpenRead(f, book, kContactRecordSize);
  }
  const int64_t count = FileSizeRecords(f);
  if (count == 0) FileClose(f);
  return count;
}

// What a copy of the book leaves out and puts in. A replacement does both in the one pass, and
// since leaving a record out moves no other, the copy equals a deletion followed by an
// insertion.
struct Rewrite {
  const ContactRecord* remove = nullptr;  // the first record with this RecordNo is dropped
  // insert_count records in book order among themselves, each written before the first
  // record of the book whose key is greater than its own
  const ContactRecord* const* insert = nullptr;
  size_t insert_count = 0;
  bool deletion_work_file = false;
  const std::function<bool(const ContactRecord&)>* drop = nullptr;  // every record it accepts
  const BookChangeJoin* join = nullptr;  // the books' fingerprints are taken for it
  bool followed = false;                 // an Edit or Delete, told to the follower
};

RecordChangeFollower follower = nullptr;

// The records an import inserts lie scattered in memory, out of the caches: the one a few
// places on is asked for while this one is copied, so that the waits overlap.
constexpr size_t kInsertPrefetch = 8;
void PrefetchInsert(const Rewrite& change, size_t next) {
  if (next + kInsertPrefetch >= change.insert_count) return;
  const char* record = reinterpret_cast<const char*>(change.insert[next + kInsertPrefetch]);
  for (size_t at = 0; at < sizeof(ContactRecord); at += 64) __builtin_prefetch(record + at);
}

void RewriteBook(const std::string& book, const Rewrite& change) {
  BookChange write_change;
  BeginBookChange(write_change, book, change.deletion_work_file ? BookWorkFile::Deletion : BookWorkFile::Insertion);
  DosFile in;
  DosFile& out = write_change.out;
  // A book that is not there yet (a bulk insertion's new book) is made by the commit.
  const bool have_book = FileNameTaken(book);
  if (have_book) FileOpenRead(in, book, kContactRecordSize);

  const std::string remove_number = change.remove ? ShortText(change.remove->RecordNo) : "";
  bool removed = change.remove == nullptr;
  // The keys are compared in place: the merge looks at every record of the book.
  const bool business = BusinessBookCurrent();
  const bool follow = change.followed && follower != nullptr;
  const bool prints = change.join != nullptr || follow;
  BookFingerprint old_print, new_print;
  const auto write = [&](const ContactRecord* record) {
    FileWriteRecord(out, record);
    if (prints) AddToFingerprint(new_print, record, kContactRecordSize);
  };
  ContactRecord before{};
  OrderKeyText key, next_key;
  size_t next = 0;  // the next record to insert
  if (next < change.insert_count) SetOrderKey(*change.insert[next], business, next_key);
  while (have_book && !FileEof(in)) {
    const ContactRecord& record = NextRecord(in);
    if (prints) AddToFingerprint(old_print, &record, kContactRecordSize);
    if (!removed && ShortText(record.RecordNo) == remove_number) {
      removed = true;
      before = record;
      continue;
    }
    if (change.drop != nullptr && (*change.drop)(record)) continue;
    if (next < change.insert_count) {
      SetOrderKey(record, business, key);
      while (next < change.insert_count && key.View() > next_key.View()) {
        PrefetchInsert(change, next);
        write(change.insert[next]);
        if (++next < change.insert_count) SetOrderKey(*change.insert[next], business, next_key);
      }
    }
    write(&record);
  }
  for (; next < change.insert_count; ++next) {
    PrefetchInsert(change, next);
    write(change.insert[next]);
  }
  if (have_book) FileClose(in);
  const BookPrints books = {FingerprintValue(old_print), static_cast<int64_t>(old_print.total),
                            FingerprintValue(new_print), static_cast<int64_t>(new_print.total)};
  if (change.join != nullptr) (*change.join)(write_change, books);
  if (follow && removed)
    follower(book, before, change.insert_count == 1 ? change.insert[0] : nullptr, write_change, books);
  // The copy takes the book's place in one step: the book is never missing from its name.
  CommitBookChange(write_change, change.insert_count == 1 ? "the record" : "the change");
}

}  // namespace

void InsertRecord(const ContactRecord& record) {
  const ContactRecord* const insert = &record;
  Rewrite change;
  change.insert = &insert;
  change.insert_count = 1;
  RewriteBook(BookToChange(), change);
}

void DeleteRecord(const ContactRecord& record) {
  Rewrite change;
  change.remove = &record;
  change.deletion_work_file = true;
  change.followed = true;
  RewriteBook(BookToChange(), change);
}

void FollowRecordChanges(RecordChangeFollower f) { follower = f; }

void ReplaceRecord(const ContactRecord& record) {
  const ContactRecord copy = record;
  const ContactRecord* const insert = &copy;
  Rewrite change;
  change.remove = &copy;
  change.insert = &insert;
  change.insert_count = 1;
  change.followed = true;
  RewriteBook(BookToChange(), change);
}

void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count) {
  Rewrite change;
  change.insert = records;
  change.insert_count = count;
  RewriteBook(book, change);
}

void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count,
                       const std::function<bool(const ContactRecord&)>& drop) {
  Rewrite change;
  change.insert = records;
  change.insert_count = count;
  change.drop = &drop;
  RewriteBook(book, change);
}

void InsertRecordsInto(const std::string& book, const ContactRecord* const* records, size_t count,
                       const std::function<bool(const ContactRecord&)>* drop, const BookChangeJoin* join) {
  Rewrite change;
  change.insert = records;
  change.insert_count = count;
  change.drop = drop;
  change.join = join;
  RewriteBook(book, change);
}

void ScanBook(const std::string& book,
              const std::function<void(const ContactRecord&, int64_t, int64_t)>& visit) {
  DosFile f;
  const int64_t total = OpenScan(f, book, false);
  for (int64_t i = 0; i < total; ++i) visit(NextRecord(f), i, total);
  if (total > 0) FileClose(f);
}

void ReadRecordAt(int32_t n, ContactRecord& record) {
  DosFile f;
  FileOpenRead(f, CurrentBookName(), kContactRecordSize);
  FileSeekRecord(f, int64_t{n} - 1);
  FileReadRecord(f, &record);
  FileClose(f);
}

bool FindRecord(const std::string& number, ContactRecord& record) {
  DosFile f;
  FileOpenRead(f, CurrentBookName(), kContactRecordSize);
  bool found = false;
  const ContactRecord* last = nullptr;
  while (!found && !FileEof(f)) {
    last = &NextRecord(f);
    found = ShortText(last->RecordNo) == number;
  }
  // The caller's record holds the last one read, found or not.
  if (last != nullptr) record = *last;
  if (!found) {
    SetShortText(record.Company, kNotOnFileCompany);
    SetShortText(record.RecordNo, "0");
  }
  FileClose(f);
  return found;
}

int32_t BuildRecordList(const std::string& list_file, const ListFilter& keep,
                        const ListProgress& progress) {
  DosFile list;
  FileCreateWork(list, list_file, kListRecordSize);
  // RecordCount's own test and count, on the book that is then read: the settings file is
  // read once and the book opened once.
  DosFile book;
  const int64_t count = OpenScan(book, CurrentBookName(), true);
  int32_t listed = 0;
  int64_t due = count > 0 ? progress(0, count) : 0;
  for (int64_t i = 1; i <= count; ++i) {
    if (i >= due) due = progress(i, count);
    const ContactRecord& record = NextRecord(book);
    if (!keep(record)) continue;
    ++listed;
    // Formatted where it is written: the line is made for every record kept.
    FormatListRecord(record, FileWriteRecordInPlace(list));
  }
  FileClose(list);
  if (count > 0) FileClose(book);
  return listed;
}

void BuildRecordList(const std::string& list_file) {
  BuildRecordList(
      list_file, [](const ContactRecord&) { return true; },
      [](int64_t, int64_t count) {
        ShowProgressBar("Formatting...");
        return count + 1;
      });
}

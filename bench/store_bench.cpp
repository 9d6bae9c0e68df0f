// The record store and the ZIP lookup, each against its baseline in the same run:
//   store_bench WORK_DIR ZIPS_DB
// - InsertRecord, DeleteRecord, ReplaceRecord on books of 1,000, 10,000 and 100,000 records,
//   each keeping its backup for undo, against a plain copy of the same book with the same
//   flushes (work file to disk, rename over the book, directory to disk);
// - qvl undo's work (the book and its backup trading names) at the same sizes, against a
//   rename there and back with the directory to disk: a few renames, whatever the size;
// - BuildRecordList, SearchRecords and a full scan (FindRecord of a number not on file)
//   against a plain sequential read of the book;
// - peak memory of each operation, one fresh process per operation, at 1,000 and 100,000;
// - the entries LookupZip reads for every ZIP of the shipped zips.db, against log2(N) + 2;
// - an Edit in a book whose every record keeps a card beside it (the card's changed line
//   written anew, the cards file rewritten with the book) against the book's rewrite alone.
// Timings are medians of alternating runs of the operation and its baseline.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "db/book_fingerprint.h"
#include "db/book_state.h"
#include "db/own_files.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "db/search.h"
#include "app/undo_book.h"
#include "interchange/cards_file.h"
#include "interchange/record_card.h"
#include "interchange/sync_fields.h"
#include "sync/sync_state.h"
#include "interchange/vcard_writer.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"

namespace fs = std::filesystem;

namespace {

const char* kBook = "qvl.db";

ContactRecord Person(int i, const std::string& number) {
  ContactRecord r = ClearedRecord();
  char last[16];
  std::snprintf(last, sizeof last, "Name%07d", i);
  SetShortText(r.RecordNo, number);
  SetShortText(r.Last, last);
  SetShortText(r.First, "Al");
  SetShortText(r.City, "Springfield");
  SetShortText(r.State, "IL");
  return r;
}

void MakeBook(int records) {
  FILE* f = std::fopen(kBook, "wb");
  if (!f) Die("book");
  for (int i = 0; i < records; ++i) {
    const ContactRecord r = Person(2 * i, RecordNumberText(i + 1));
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
  FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fputs("CURRENTFILE=qvl.db\r\n", ini);
  std::fclose(ini);
}

// What a change of the book costs at least: every byte read and written once, the copy on
// disk, renamed over the book, the directory on disk.
void CopyBook() {
  CopyBytes(kBook, "copy.$$$");
  FsyncPath("copy.$$$", O_RDONLY);
  if (::rename("copy.$$$", kBook) != 0) Die("rename");
  FsyncPath(".", O_RDONLY | O_DIRECTORY);
}

void ReadBook() {
  const int in = ::open(kBook, O_RDONLY);
  if (in < 0) Die("read");
  std::vector<char> buf(kBuffer);
  while (::read(in, buf.data(), buf.size()) > 0) {
  }
  ::close(in);
}

// A search text that the first twentieth of a book of n records, n a power of ten, hold:
// keys below n / 10, which have 8 - log10(n) leading zeros.
std::string OneInTwenty(int records) {
  int zeros = 8;
  for (int n = records; n > 1; n /= 10) --zeros;
  return "name" + std::string(static_cast<size_t>(zeros), '0');
}

// Each works near the middle of a book of n records: keys are Name0000000, Name0000002, ...
struct Operation {
  const char* name;
  std::function<void(int records)> run;
  std::function<void()> baseline;
  double target;
};

std::vector<Operation> Operations() {
  return {
      {"InsertRecord", [](int n) { InsertRecord(Person(n + 1, "Z9999")); }, CopyBook, 1.1},
      {"DeleteRecord", [](int) { DeleteRecord(Person(0, "Z9999")); }, CopyBook, 1.1},
      {"ReplaceRecord",
       [](int n) {
         ContactRecord r = Person(n, RecordNumberText(n / 2 + 1));
         SetShortText(r.Company, "Edited");
         ReplaceRecord(r);
       },
       CopyBook, 1.1},
      {"FindRecord (full scan)",
       [](int) {
         ContactRecord r;
         FindRecord("none", r);
       },
       ReadBook, 2.0},
      {"BuildRecordList", [](int) { BuildRecordList("~CTRTMP.$$$"); }, ReadBook, 2.0},
      // Every record tested, one in twenty matches and is listed.
      {"SearchRecords", [](int n) { SearchRecords("~CTRTMP.$$$", OneInTwenty(n)); }, ReadBook,
       2.0},
  };
}

void Timings() {
  std::printf("%-24s %8s %10s %12s %7s %8s\n", "operation", "records", "op ms", "baseline ms",
              "ratio", "target");
  for (int records : {1000, 10000, 100000}) {
    MakeBook(records);
    const int reps = records >= 100000 ? 9 : records >= 10000 ? 21 : 61;
    // Between the timed runs the book is put back to its size.
    for (const Operation& op : Operations()) {
      std::vector<double> ops, bases;
      for (int i = 0; i < reps; ++i) {
        bases.push_back(Ms(op.baseline));
        ops.push_back(Ms([&] { op.run(records); }));
        if (std::strcmp(op.name, "InsertRecord") == 0) DeleteRecord(Person(0, "Z9999"));
        if (std::strcmp(op.name, "DeleteRecord") == 0) InsertRecord(Person(records + 1, "Z9999"));
        // The commands erase the list file once the user has left the list, so each listing
        // creates it anew.
        if (std::strcmp(op.name, "BuildRecordList") == 0 ||
            std::strcmp(op.name, "SearchRecords") == 0)
          std::remove("~CTRTMP.$$$");
      }
      const double o = Median(ops), b = Median(bases);
      std::printf("%-24s %8d %10.2f %12.2f %7.2f %8.1f%s\n", op.name, records, o, b, o / b,
                  op.target, o / b <= op.target ? "" : "  over");
    }
  }
}

// The book's name moved away and back, the directory to disk: what trading two names costs at
// least.
void RenameTwice() {
  if (::rename(kBook, "swap.$$$") != 0 || ::rename("swap.$$$", kBook) != 0) Die("rename");
  FsyncPath(".", O_RDONLY | O_DIRECTORY);
}

void UndoTimings() {
  std::printf("\n%-24s %8s %10s %12s %7s %9s\n", "qvl undo", "records", "op ms", "baseline ms", "ratio",
              "vs 1,000");
  double first = 0;
  for (int records : {1000, 10000, 100000}) {
    MakeBook(records);
    InsertRecord(Person(records + 1, "Z9999"));  // the change to take back
    const int reps = 61;
    std::vector<double> ops, bases;
    UndoOutcome outcome;
    for (int i = 0; i < reps; ++i) {
      bases.push_back(Ms(RenameTwice));
      ops.push_back(Ms([&] {
        if (!UndoBook({kBook, false}, outcome)) Die("undo");
      }));
    }
    const double o = Median(ops), b = Median(bases);
    if (first == 0) first = o;
    std::printf("%-24s %8d %10.3f %12.3f %7.2f %9.2f\n", "UndoBook (exchange)", records, o, b, o / b, o / first);
  }
}

// Each operation in a process of its own, so that its peak resident size is its own.
void Peaks(const std::string& self) {
  std::printf("\npeak resident size, kB (one process per operation)\n");
  std::printf("%-24s %10s %10s %10s\n", "operation", "1,000", "100,000", "growth");
  std::vector<std::string> names = {"(process only)"};
  for (const Operation& op : Operations()) names.push_back(op.name);
  std::vector<long> small, large;
  MakeBook(1000);
  for (const std::string& name : names) small.push_back(PeakKb(self, {name, "1000"}));
  MakeBook(100000);
  for (const std::string& name : names) large.push_back(PeakKb(self, {name, "100000"}));
  for (size_t i = 0; i < names.size(); ++i)
    std::printf("%-24s %10ld %10ld %10ld%s\n", names[i].c_str(), small[i], large[i],
                large[i] - small[i], large[i] - small[i] <= 1024 ? "" : "  over 1 MB");
}

int RunForPeak(const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const std::string& name = args[0];
  const int records = std::atoi(args[1].c_str());
  UseHeadlessPresenter();
  if (name == "(process only)") return 0;
  for (const Operation& op : Operations())
    if (name == op.name) {
      op.run(records);  // the insertion's record is taken out again by the deletion's run
      return 0;
    }
  return 1;
}

void ZipReads(const std::string& zips) {
  fs::copy_file(zips, "zips.db", fs::copy_options::overwrite_existing);
  FILE* f = std::fopen("zips.db", "rb");
  if (!f) Die("zips.db");
  std::vector<int32_t> numbers;
  ZipEntryBytes e;
  while (std::fread(e.data(), e.size(), 1, f) == 1) numbers.push_back(DecodeZipEntry(e).zip);
  std::fclose(f);
  int64_t most = 0, total = 0, missed = 0;
  std::string city, state;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t zip : numbers) {
    ClearFileFaults();  // restarts the count of file operations
    if (!LookupZip(zip, city, state)) ++missed;
    // A lookup is an open, a size, a seek and a read per entry, and a close.
    const int64_t reads = (FileOperationCount() - 3) / 2;
    most = std::max(most, reads);
    total += reads;
  }
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() -
                                                              start).count() /
                    static_cast<double>(numbers.size());
  const double limit = std::log2(static_cast<double>(numbers.size())) + 2;
  std::printf("\nLookupZip over every ZIP of %s: %zu entries, %lld not found\n", zips.c_str(),
              numbers.size(), static_cast<long long>(missed));
  std::printf("entries read: most %lld, mean %.2f, limit log2(N) + 2 = %.2f%s; %.1f us a lookup\n",
              static_cast<long long>(most), static_cast<double>(total) / static_cast<double>(numbers.size()),
              limit, static_cast<double>(most) <= limit ? "" : "  over", us);
}

// The cards of every record of the book: the writer's card with an e-mail address, a web page
// and a labelled phone, as a phone keeps them.
void KeepCards(int records) {
  DosFile f;
  FileOpenRead(f, kBook, kContactRecordSize);
  CardsChange change;
  BeginCardsChange(kBook, change);
  std::string card;
  for (int i = 0; i < records; ++i) {
    ContactRecord r;
    FileReadRecord(f, &r);
    card.clear();
    AppendVCard(r, 2025, {}, card);
    card.insert(card.size() - 11, "EMAIL;TYPE=home:al" + std::to_string(i) +
                                      "@example.com\r\nURL:https://example.com/al\r\nitem1.TEL:555-0142\r\n"
                                      "item1.X-ABLabel:_$!<Other>!$_\r\n");
    AddChangedCard(change, card, SyncedFieldsHash(r), PackedRecordNumber(r.RecordNo));
  }
  FileClose(f);
  int64_t size = 0;
  const uint64_t fingerprint = FingerprintOfBook(kBook, &size);
  FinishCardsChange(change, fingerprint, size, fingerprint, size);
}

// An Edit near the middle of the book, its card changed with it, in the book's change as the
// screen's Edit makes it.
void EditWithCard(int records, int edit) {
  ContactRecord after = Person(records, RecordNumberText(records / 2 + 1));
  SetShortText(after.Company, "Edited " + std::to_string(edit));
  FollowRecordChanges(FollowRecordChange);
  ReplaceRecord(after);
  FollowRecordChanges(nullptr);
}

void CardTimings() {
  std::printf("\nan Edit whose record keeps a card, against the book's own rewrite\n");
  for (int records : {1000, 10000, 100000}) {
    MakeBook(records);
    KeepCards(records);
    const int reps = records >= 100000 ? 9 : records >= 10000 ? 21 : 61;
    std::vector<double> ops, bases;
    for (int i = 0; i < reps; ++i) {
      bases.push_back(Ms([&] {
        ContactRecord r = Person(records, RecordNumberText(records / 2 + 1));
        SetShortText(r.Company, "Edited");
        ReplaceRecord(r);
      }));
      ops.push_back(Ms([&] { EditWithCard(records, i); }));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-24s %8d %10.2f %12.2f %7.2f %8.1f%s\n", "Edit, card kept", records, o, b, o / b, 3.0,
                o / b <= 3.0 ? "" : "  over");
    std::remove(CardsFileName(kBook).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  return BenchMain(argc, argv,
                   {"store_bench WORK_DIR ZIPS_DB", 2, RunForPeak,
                    [](const std::string& self, const std::vector<std::string>& operands) {
                      UseHeadlessPresenter();
                      CurrentBookTitle = kPersonalTitle;
                      Timings();
                      UndoTimings();
                      Peaks(self);
                      ZipReads(operands[1]);
                      CardTimings();
                    }});
}

#include "db/own_files.h"

#include <span>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/contact_record.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"

namespace {

// A name without the "./" it may begin with.
std::string_view Plain(std::string_view name) {
  while (name.size() > 2 && name.substr(0, 2) == "./") {
    name.remove_prefix(2);
    while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  }
  return name;
}

bool Same(const std::string& file, const std::string& own) {
  return !own.empty() && (Plain(file) == Plain(own) || FilesAreSame(file, own));
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The extension every sync state's name ends in, which no book may have.
constexpr std::string_view kSyncStateExtension = ".syn";

// The name earlier versions gave a book's state: the book's extension, whatever it was,
// replaced by ".syn", so that qvl.db and qvl.dat shared qvl.syn.
std::string EarlierSyncStateFileName(const std::string& book) {
  const size_t slash = book.rfind('/');
  const size_t dot = book.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string name = (has_extension ? book.substr(0, dot) : book) + std::string(kSyncStateExtension);
  return name == book ? book + std::string(kSyncStateExtension) : name;
}

// The three books (empty names without the settings file).
std::vector<std::string> Books() { return IniReadStrings(BookKeys().first(kBookCount), kIniFileName); }

// The folder's files other than the books, each with what it is. books are the three books,
// whose insertion work files are among them.
struct OwnRow {
  OwnFile kind;
  std::string name;
  const char* what;
  std::string of_book = "";  // the book an insertion work file or a backup belongs to
};

std::vector<OwnRow> FolderFiles(const std::vector<std::string>& books) {
  std::vector<OwnRow> rows = {
      {OwnFile::Settings, kIniFileName, "the settings file"},
      {OwnFile::ZipDatabase, kZipDatabaseName, "the ZIP code database"},
      {OwnFile::FolderLock, kFolderLockName, "the lock file"},
      {OwnFile::WorkFile, TempFileName(kIniFileName), "the settings' work file"},
      {OwnFile::WorkFile, kListFileName, "the record list's work file"},
      {OwnFile::WorkFile, kDeletionWorkFileName, "the deletion's work file"},
  };
  for (const std::string& book : books) {
    if (book.empty()) continue;
    rows.push_back({OwnFile::WorkFile, InsertionWorkFileName(book), "an insertion's work file", book});
    rows.push_back({OwnFile::SyncState, SyncStateFileName(book), "a book's sync state"});
    rows.push_back({OwnFile::WorkFile, SyncStateFileName(book) + "$", "a sync state's work file"});
    if (EarlierSyncStateFileName(book) != SyncStateFileName(book))
      rows.push_back({OwnFile::SyncState, EarlierSyncStateFileName(book), "a book's sync state"});
    // Either may be a second name of the book itself (a commit or an undo cut short).
    rows.push_back({OwnFile::Backup, BookBackupName(book), "a book's backup", book});
    rows.push_back({OwnFile::WorkFile, BookBackupName(book) + "$", "a backup's work file", book});
    rows.push_back({OwnFile::Cards, CardsFileName(book), "a book's cards"});
    rows.push_back({OwnFile::WorkFile, CardsFileName(book) + "$", "a cards file's work file"});
    rows.push_back({OwnFile::RemovedCards, RemovedCardsFileName(book), "the cards a sync removed, kept for undo"});
    rows.push_back({OwnFile::WorkFile, RemovedCardsFileName(book) + "$", "the removed cards' work file"});
  }
  return rows;
}

}  // namespace

OwnFileMatch OwnFileAt(const std::string& file, const std::string& book_read) {
  if (Same(file, book_read)) return {OwnFile::BookRead, book_read, "the book being read"};
  const std::vector<std::string> books = Books();
  for (const OwnRow& row : FolderFiles(books))
    if (Same(file, row.name)) return {row.kind, row.name, row.what};
  for (const std::string& book : books)
    if (Same(file, book)) return {OwnFile::OtherBook, book, "another book"};
  return {};
}

std::string BadBookSetting() {
  const std::span<const std::string> keys = BookKeys();
  const std::vector<std::string> values = IniReadStrings(keys, kIniFileName);
  const std::vector<std::string> books(values.begin(), values.begin() + kBookCount);
  const std::vector<OwnRow> rows = FolderFiles(books);
  for (size_t k = 0; k < values.size(); ++k) {
    const std::string& value = values[k];
    if (value.empty()) continue;
    const std::string start = std::string(kIniFileName) + ": " + keys[k] + " names " + value + ", ";
    // A state left by a book no longer named is a state all the same: read as a book, it
    // would show as damaged records.
    if (EndsWith(value, kSyncStateExtension)) return start + "a sync state's name";
    for (const OwnRow& row : rows)
      // A book named like its own insertion work file has its work file one "$" longer; its
      // backup may be the book by another name.
      if (row.of_book != value && Same(value, row.name)) return start + row.what;
    // The later key of two naming one book is the one at fault.
    for (size_t other = 0; other < k && k < kBookCount; ++other)
      if (Same(value, books[other]))
        return start + "the book " + keys[other] + " names";
  }
  return "";
}

std::string SyncStateFileName(const std::string& book) {
  // qvl.db's state keeps its name qvl.syn; any other book's adds ".syn" to the book's whole name.
  constexpr std::string_view kUsualExtension = ".db";
  const size_t base = book.rfind('/') == std::string::npos ? 0 : book.rfind('/') + 1;
  if (EndsWith(book, kUsualExtension) && book.size() - base > kUsualExtension.size())
    return book.substr(0, book.size() - kUsualExtension.size()) + std::string(kSyncStateExtension);
  return book + std::string(kSyncStateExtension);
}

std::string CardsFileName(const std::string& book) {
  std::string name = SyncStateFileName(book);
  name.replace(name.size() - 4, 4, ".crd");
  return name == book ? book + ".crd" : name;  // a book named as its own cards keeps its name
}

std::string SyncStateToRead(const std::string& book) {
  const std::string name = SyncStateFileName(book), earlier = EarlierSyncStateFileName(book);
  if (earlier == name || FileNameTaken(name) || !FileNameTaken(earlier)) return name;
  // qvl.syn beside the books qvl.db and qvl.dat is qvl.db's.
  for (const std::string& other : Books())
    if (!other.empty() && Same(earlier, SyncStateFileName(other))) return name;
  return earlier;
}

std::string BookSharingSyncState(const std::string& book) {
  for (const std::string& other : Books())
    if (!other.empty() && !Same(other, book) && Same(SyncStateFileName(other), SyncStateFileName(book)))
      return other;
  return "";
}

std::string BookBackupName(const std::string& book) { return book + "~"; }
std::string RemovedCardsFileName(const std::string& book) { return BookBackupName(book) + "cards"; }

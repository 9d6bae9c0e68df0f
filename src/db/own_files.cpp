#include "db/own_files.h"

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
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

// The three books' keys, then the book in use: read from the settings in one pass.
const std::array<std::string, 4> kBookKeys = {"qvlfile", "businessfile", "miscfile",
                                              "currentfile"};
constexpr size_t kBooks = 3;

// The three books (empty names without the settings file).
std::vector<std::string> Books() {
  return IniReadStrings(std::span(kBookKeys).first(kBooks), kIniFileName);
}

// The folder's files other than the books, each with what it is. books are the three books,
// whose insertion work files are among them.
struct OwnRow {
  OwnFile kind;
  std::string name;
  const char* what;
  std::string of_book = "";  // the book an insertion work file belongs to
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
    rows.push_back({OwnFile::Cards, CardsFileName(book), "a book's cards"});
    rows.push_back({OwnFile::WorkFile, CardsFileName(book) + "$", "a cards file's work file"});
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
  const std::vector<std::string> values = IniReadStrings(kBookKeys, kIniFileName);
  const std::vector<std::string> books(values.begin(), values.begin() + kBooks);
  const std::vector<OwnRow> rows = FolderFiles(books);
  for (size_t k = 0; k < values.size(); ++k) {
    const std::string& value = values[k];
    if (value.empty()) continue;
    const std::string start = std::string(kIniFileName) + ": " + kBookKeys[k] + " names " + value + ", ";
    for (const OwnRow& row : rows)
      // A book named like its own insertion work file has its work file one "$" longer.
      if (row.of_book != value && Same(value, row.name)) return start + row.what;
    // The later key of two naming one book is the one at fault.
    for (size_t other = 0; other < k && k < kBooks; ++other)
      if (Same(value, books[other]))
        return start + "the book " + kBookKeys[other] + " names";
  }
  return "";
}

std::string SyncStateFileName(const std::string& book) {
  const size_t slash = book.rfind('/');
  const size_t dot = book.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string name = (has_extension ? book.substr(0, dot) : book) + ".syn";
  return name == book ? book + ".syn" : name;  // a book that ends in .syn keeps it
}

std::string CardsFileName(const std::string& book) {
  std::string name = SyncStateFileName(book);
  name.replace(name.size() - 4, 4, ".crd");
  return name == book ? book + ".crd" : name;  // a book named as its own cards keeps its name
}

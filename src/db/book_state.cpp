/*
 * Looks up books in the kBooks table and lists the book files the settings name. FolderBookFiles
 * reads the names through BookKeys; the current book's file and title are plain globals, the file
 * empty at first.
 */
#include "db/book_state.h"

#include "config/ini_file.h"
#include "platform/dos_file.h"

std::string CurrentBookFile;
std::string CurrentBookTitle = kPersonalTitle;

const Book* BookNamed(std::string_view name) {
  for (const Book& book : kBooks)
    if (name == book.name) return &book;
  return nullptr;
}

std::span<const std::string> BookKeys() {
  // The keys below are written out one by one, so a further book must be added there too.
  static_assert(kBookCount == 3);
  static const std::array<std::string, kBookCount + 1> keys = {kBooks[0].key, kBooks[1].key, kBooks[2].key,
                                                               kCurrentBookKey};
  return keys;
}

std::vector<std::string> FolderBookFiles(const std::string& extra_book) {
  std::vector<std::string> named;
  if (FileExists(kIniFileName)) named = IniReadStrings(BookKeys(), kIniFileName);
  named.push_back(extra_book);
  std::vector<std::string> books;
  for (const std::string& book : named) {
    bool seen = book.empty();
    // The first spelling of a file is the one kept.
    for (size_t k = 0; k < books.size() && !seen; ++k) seen = books[k] == book || FilesAreSame(books[k], book);
    if (!seen) books.push_back(book);
  }
  return books;
}

void ResetBookStateForTest() {
  CurrentBookFile.clear();
  CurrentBookTitle = kPersonalTitle;
}

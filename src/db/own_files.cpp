#include "db/own_files.h"

#include <string_view>

#include "config/ini_file.h"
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

}  // namespace

OwnFileMatch OwnFileAt(const std::string& file, const std::string& book_read) {
  if (Same(file, book_read)) return {OwnFile::BookRead, book_read};
  if (Same(file, kIniFileName)) return {OwnFile::Settings, kIniFileName};
  if (Same(file, kZipDatabaseName)) return {OwnFile::ZipDatabase, kZipDatabaseName};
  if (Same(file, kFolderLockName)) return {OwnFile::FolderLock, kFolderLockName};
  if (FileExists(kIniFileName))
    for (const char* key : {"qvlfile", "businessfile", "miscfile"}) {
      const std::string book = IniReadString(key, kIniFileName);
      if (Same(file, book)) return {OwnFile::OtherBook, book};
      if (book.empty()) continue;
      const std::string state = SyncStateFileName(book);
      if (Same(file, state) || Same(file, state + "$")) return {OwnFile::SyncState, state};
    }
  if (const std::string state = SyncStateFileName(book_read); !book_read.empty() && Same(file, state))
    return {OwnFile::SyncState, state};
  return {};
}

std::string SyncStateFileName(const std::string& book) {
  const size_t slash = book.rfind('/');
  const size_t dot = book.rfind('.');
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (has_extension ? book.substr(0, dot) : book) + ".syn";
}

/*
 * Converts between a card folder's path and the name a book's sync state keeps for it, and finds
 * another book that already syncs with a folder. A folder below the book's own is named relative
 * to it, so both can move together; one elsewhere keeps its whole path. Names are turned back into
 * paths before they are compared.
 */
#include "sync/sync_state.h"

#include <string>

#include "db/book_state.h"
#include "db/own_files.h"
#include "platform/card_folder.h"
#include "platform/dos_file.h"

namespace {

// The book's folder with a "/" after it, links resolved; empty when it cannot be told.
std::string BookFolderPrefix(const std::string& book) {
  const size_t slash = book.rfind('/');
  // A slash at 0 is the root itself, where substr would give an empty name.
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : book.substr(0, slash);
  const std::string path = CardFolderIdentity(folder);
  if (path.empty()) return path;
  return path == "/" ? path : path + "/";
}

}  // namespace

std::string StateFolderName(const std::string& folder_path, const std::string& book) {
  const std::string prefix = BookFolderPrefix(book);
  // With the prefix "/a/b/", "/a/b/cards" becomes "cards", while "/a/bc" stays whole because the
  // prefix ends in a slash.
  if (!prefix.empty() && folder_path.size() > prefix.size() && folder_path.compare(0, prefix.size(), prefix) == 0)
    return folder_path.substr(prefix.size());
  return folder_path;
}

std::string StateFolderPath(const std::string& named, const std::string& book) {
  if (named.empty() || named[0] == '/') return named;
  const std::string prefix = BookFolderPrefix(book);
  return prefix.empty() ? std::string() : prefix + named;
}

bool StateNamesFolder(const std::string& named, const std::string& book, const std::string& folder_path) {
  const std::string path = StateFolderPath(named, book);
  // An empty path means unknown, so two of them are no match.
  return !path.empty() && !folder_path.empty() && path == folder_path;
}

std::string BookSyncedWithFolder(const std::string& book, const std::string& folder_path) {
  const std::string state = SyncStateToRead(book);
  for (const std::string& other : FolderBookFiles()) {
    if (other == book || FilesAreSame(other, book)) continue;
    const std::string other_state = SyncStateToRead(other);
    // Two books whose states would share a file are refused on their own.
    if (other_state == state || FilesAreSame(other_state, state)) continue;
    if (StateNamesFolder(SyncStateFolder(other_state), other, folder_path)) return other;
  }
  return {};
}

#pragma once
// A folder of contact cards, one file a card, as sync engines keep them: listed with each
// file's size, time and inode, so that a card that did not change need not be read again;
// a card written whole beside its name and renamed into place; a card removed. Every call
// counts for InjectFileFault like the DOS file layer's, and reports its failure to its
// caller with the system's reason.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What tells a card file that did not change from one that did.
struct CardFileStamp {
  int64_t size = -1;
  int64_t mtime_ns = 0;
  uint64_t inode = 0;
  bool operator==(const CardFileStamp&) const = default;
};

struct CardFileEntry {
  std::string_view name;  // in the listing's names
  CardFileStamp stamp;
};

// A folder's files: the names side by side in one text, which a folder of thousands lists
// without a string each.
struct CardFolderListing {
  std::string names;
  std::vector<CardFileEntry> files;
};

// The regular files of folder whose names end in suffix, in name order; names beginning
// with "." are left out. False with reason when the folder cannot be read.
bool ListCardFiles(const std::string& folder, const std::string& suffix, CardFolderListing& listing,
                   std::string& reason);

// Reads a card whole, with the stamp of the file read. False with reason when it cannot be
// read, is no regular file or is bigger than max_bytes.
bool ReadCardFile(const std::string& path, size_t max_bytes, std::string& bytes, CardFileStamp& stamp,
                  std::string& reason);

// The stamp of the card at path now; size -1 when no file has the name. False with reason
// when it cannot be told.
bool StampCardFile(const std::string& path, CardFileStamp& stamp, std::string& reason);

// Writes path whole through the work file path + work_suffix, as platform/file_replacement.h
// tells (a stale work file of that name is replaced; it never follows a link). A card that is
// a link is replaced by the card itself: the folder is the sync engine's, which keeps plain
// files. stamp is what the new file lists as.
// With expected, path is replaced only while it is still the file of that stamp (of size -1:
// while no entry has the name), so that a card another program wrote meanwhile is not lost:
// otherwise nothing is written, and changed is set.
bool WriteCardFile(const std::string& path, const std::string& work_suffix, const std::string& bytes,
                   CardFileStamp& stamp, std::string& reason, const CardFileStamp* expected = nullptr,
                   bool* changed = nullptr);

// Removes the work files a killed sync left in folder (names ending in work_suffix), as far
// as it can: each would only be replaced when its card is written again.
void DropCardWorkFiles(const std::string& folder, const std::string& work_suffix);

// Removes path and flushes its folder; a path already gone counts as removed. With expected,
// a file of another stamp there is left, and changed is set.
bool RemoveCardFile(const std::string& path, std::string& reason, const CardFileStamp* expected = nullptr,
                    bool* changed = nullptr);

// The folder's path with links resolved, which names it whatever way it is reached; empty
// when it cannot be told.
std::string CardFolderIdentity(const std::string& folder);

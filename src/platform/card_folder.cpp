#include "platform/card_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_replacement.h"
#include "platform/posix_io.h"

namespace {

// The default reads errno at the moment of the call, so nothing that may change it can come in
// between. Where cleanup runs first, the caller saves the value and passes it.
bool Failed(std::string& reason, int err = errno) {
  reason = std::strerror(err);
  return false;
}

CardFileStamp StampOf(const struct stat& st) {
  return {static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
          static_cast<uint64_t>(st.st_ino)};
}

bool EndsWith(std::string_view name, std::string_view suffix) {
  return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
}

// The names of a folder of cards mostly share their start ("quorvel-" and the folder id): the
// eight bytes after what all share, as one number, order most pairs without a comparison of
// the names themselves.
void SortByName(std::vector<CardFileEntry>& files) {
  if (files.empty()) return;
  size_t shared = files[0].name.size();
  for (const CardFileEntry& f : files) {
    size_t n = 0;
    while (n < shared && n < f.name.size() && f.name[n] == files[0].name[n]) ++n;
    shared = n;
  }
  std::vector<std::pair<uint64_t, const CardFileEntry*>> keyed;
  keyed.reserve(files.size());
  for (const CardFileEntry& f : files) {
    uint64_t key = 0;
    for (size_t i = shared; i < shared + 8; ++i) key = key << 8 | (i < f.name.size() ? static_cast<uint8_t>(f.name[i]) : 0);
    keyed.emplace_back(key, &f);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->name < b.second->name;
  });
  std::vector<CardFileEntry> sorted;
  sorted.reserve(files.size());
  for (const auto& k : keyed) sorted.push_back(*k.second);
  files.swap(sorted);
}

}  // namespace

bool ListCardFiles(const std::string& folder, const std::string& suffix, CardFolderListing& listing,
                   std::string& reason) {
  listing.names.clear();
  listing.files.clear();
  // Where each name lies in names, while names may still grow.
  std::vector<std::pair<size_t, size_t>> spans;
  if (FileFaultInjected()) return Failed(reason);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return Failed(reason);
  const int dir_fd = ::dirfd(dir);
  int err = 0;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name[0] == '.' || !EndsWith(name, suffix)) continue;
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, 0) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      err = errno;
      break;
    }
    if (!S_ISREG(st.st_mode)) continue;
    spans.emplace_back(listing.names.size(), name.size());
    listing.names += name;
    listing.files.push_back({{}, StampOf(st)});
  }
  ::closedir(dir);
  if (err != 0) return Failed(reason, err);
  for (size_t i = 0; i < spans.size(); ++i)
    listing.files[i].name = std::string_view(listing.names).substr(spans[i].first, spans[i].second);
  SortByName(listing.files);
  return true;
}

bool ReadCardFile(const std::string& path, size_t max_bytes, std::string& bytes, CardFileStamp& stamp,
                  std::string& reason) {
  bytes.clear();
  struct stat st {};
  const int fd = OpenRegularFile(path, max_bytes, st);
  if (fd < 0) return Failed(reason);
  bytes.resize(static_cast<size_t>(st.st_size));
  const bool read = ReadAll(fd, bytes.data(), bytes.size());
  const int err = errno;
  ::close(fd);
  if (!read) return Failed(reason, err);
  stamp = StampOf(st);
  return true;
}

bool StampCardFile(const std::string& path, CardFileStamp& stamp, std::string& reason) {
  struct stat st {};
  if (FileFaultInjected()) return Failed(reason);
  if (::stat(path.c_str(), &st) == 0) {
    stamp = StampOf(st);
    return true;
  }
  if (errno != ENOENT) return Failed(reason);
  stamp = CardFileStamp();
  return true;
}

bool WriteCardFile(const std::string& path, const std::string& work_suffix, const std::string& bytes,
                   CardFileStamp& stamp, std::string& reason, const CardFileStamp* expected, bool* changed) {
  // A folder the phone's side left at the work file's name cannot be removed to make way; the
  // card is written beside it under a numbered work name instead, which still ends in the
  // suffix, so a stopped sync's leftovers are found as before.
  std::string work = path + work_suffix;
  int fd = CreateWorkFile(work);
  for (int n = 1; fd < 0 && errno == EEXIST && n < 10; ++n) {
    work = path + "~" + std::to_string(n) + work_suffix;
    fd = CreateWorkFile(work);
  }
  if (fd < 0) return Failed(reason);
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    const int err = errno;
    DropWorkFile(fd, work);
    return Failed(reason, err);
  }
  // A new card takes only a free name; a card brought up to date replaces only itself.
  const bool is_new = expected != nullptr && expected->size < 0;
  struct stat st {}, was {};
  if (expected != nullptr && !is_new) {
    was.st_ino = static_cast<ino_t>(expected->inode);
    was.st_size = static_cast<off_t>(expected->size);
    was.st_mtim.tv_sec = static_cast<time_t>(expected->mtime_ns / 1'000'000'000);
    was.st_mtim.tv_nsec = static_cast<long>(expected->mtime_ns % 1'000'000'000);
  }
  PlaceStep failed;
  if (!PlaceWorkFile(fd, work, path, is_new ? Placing::NewName : Placing::Replace, failed, &st,
                     expected != nullptr && !is_new ? &was : nullptr)) {
    if (failed != PlaceStep::Changed && !(is_new && failed == PlaceStep::Rename && errno == EEXIST))
      return Failed(reason);
    *changed = true;
    return true;
  }
  // The rename keeps the inode and times, so the work file's stamp is the card's.
  stamp = StampOf(st);
  return true;
}

void DropCardWorkFiles(const std::string& folder, const std::string& work_suffix) {
  CardFolderListing stale;
  std::string reason;
  if (!ListCardFiles(folder, work_suffix, stale, reason)) return;
  for (const CardFileEntry& e : stale.files) DropWorkFile(-1, folder + "/" + std::string(e.name));
}

bool RemoveCardFile(const std::string& path, std::string& reason, const CardFileStamp* expected, bool* changed) {
  if (FileFaultInjected()) return Failed(reason);
  struct stat st {};
  if (expected != nullptr && ::stat(path.c_str(), &st) == 0 && StampOf(st) != *expected) {
    *changed = true;
    return true;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Failed(reason);
  FolderStep step;
  if (!FlushFolder(FolderOf(path), step)) return Failed(reason);
  return true;
}

std::string CardFolderIdentity(const std::string& folder) {
  char resolved[PATH_MAX];
  // realpath() fails for a folder that does not exist, so it has no identity until it is created.
  if (::realpath(folder.c_str(), resolved) == nullptr) return {};
  return resolved;
}

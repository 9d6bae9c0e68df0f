/*
 * Reads, creates and removes whole files and folders for callers that handle failure themselves: a
 * false result comes with the system's error text in reason. Reading goes through OpenRegularFile
 * and ReadAll, while a new file is filled under a work name and given its real one last. errno
 * carries the cause between the steps, so it is saved or turned into text before a clean-up call
 * can change it.
 */
#include "platform/plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_replacement.h"
#include "platform/posix_io.h"

namespace {

// The default argument is evaluated at each call, so Failed(reason) takes the errno of the call
// just before it.
bool Failed(std::string& reason, int err = errno) {
  reason = std::strerror(err);
  return false;
}

}  // namespace

bool KindOfPath(const std::string& path, PathKind& kind, int64_t& size, std::string& reason) {
  struct stat st {};
  size = 0;
  if (FileFaultInjected()) return Failed(reason);
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) size = st.st_size;
    kind = S_ISREG(st.st_mode) ? PathKind::File
           : S_ISDIR(st.st_mode) ? PathKind::Folder
                                 : PathKind::Other;
    return true;
  }
  // ENOENT also comes from a link whose target is gone. lstat looks at the name itself, so such a
  // link gives Other and a free name Missing.
  if (errno != ENOENT) return Failed(reason);
  kind = ::lstat(path.c_str(), &st) == 0 ? PathKind::Other : PathKind::Missing;
  return true;
}

namespace {

// Bytes of a vector or a string alike.
template <typename Bytes>
bool ReadWholeFileInto(const std::string& path, size_t max_bytes, Bytes& bytes, std::string& reason) {
  bytes.clear();
  struct stat st {};
  const int fd = OpenRegularFile(path, max_bytes, st);
  if (fd < 0) return Failed(reason);
  int err = 0;
  bytes.resize(static_cast<size_t>(st.st_size));
  // A file shorter than it said it was fails with EIO.
  if (!ReadAll(fd, bytes.data(), bytes.size())) err = errno;
  ::close(fd);
  // A partial read is thrown away, so the caller gets the whole file or no bytes.
  if (err != 0) {
    bytes.clear();
    return Failed(reason, err);
  }
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::vector<uint8_t>& bytes,
                   std::string& reason) {
  return ReadWholeFileInto(path, max_bytes, bytes, reason);
}

bool ReadWholeFile(const std::string& path, size_t max_bytes, std::string& bytes, std::string& reason) {
  return ReadWholeFileInto(path, max_bytes, bytes, reason);
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                  std::string& reason) {
  // The process id keeps two running copies apart: process 41 writes "a.txt" through
  // "a.txt.part41".
  const std::string work = path + ".part" + std::to_string(::getpid());
  const int fd = CreateWorkFile(work);
  if (fd < 0) return Failed(reason);
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    const int err = errno;
    DropWorkFile(fd, work);
    return Failed(reason, err);
  }
  PlaceStep failed;
  if (!PlaceWorkFile(fd, work, path, Placing::NewName, failed)) return Failed(reason);
  return true;
}

bool MakeFolder(const std::string& path, std::string& reason) {
  if (FileFaultInjected() || ::mkdir(path.c_str(), 0777) != 0) return Failed(reason);
  return true;
}

void RemoveFileQuietly(const std::string& path) { ::unlink(path.c_str()); }
void RemoveFolderQuietly(const std::string& path) { ::rmdir(path.c_str()); }

std::string ProgramFilePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long target without an error, so a result filling all 4096 bytes may be
  // incomplete and counts as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

bool EnterFolder(const std::string& path, std::string& reason) {
  if (::chdir(path.c_str()) == 0) return true;
  reason = std::strerror(errno);
  return false;
}

/*
 * Wraps the POSIX file calls so that a test can make a chosen one fail, and builds whole-buffer
 * transfers, folder flushes and file checks on top. Counted calls ask FileFaultInjected first, and
 * an injected fault looks to the caller like a real one: a failure result with errno set. The
 * count and the chosen fault belong to the whole process, so they last until ClearFileFaults
 * resets them.
 */
#include "platform/posix_io.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_file.h"

namespace {

// Fault injection: the countdown reaches the operation to fail.
int64_t operations = 0;
int64_t fault_at = 0;  // 0: none
int fault_errno = 0;
bool fault_persistent = false;
int64_t action_at = 0;  // 0: none
void (*action_to_run)() = nullptr;

// failed is set before each step, so on a false result it names the step that was under way. After
// success it holds Close and means nothing.
bool FlushFolderCounted(const std::string& folder, bool counted, FolderStep& failed) {
  const int flags = O_RDONLY | O_DIRECTORY;
  failed = FolderStep::Open;
  const int fd = counted ? SysOpen(folder, flags) : OpenUncounted(folder, flags);
  if (fd < 0) return false;
  failed = FolderStep::Flush;
  if ((counted ? SysFsync(fd) : ::fsync(fd)) != 0) {
    CloseKeepingErrno(fd);
    return false;
  }
  failed = FolderStep::Close;
  return (counted ? SysClose(fd) : ::close(fd)) == 0;
}

// Moves n bytes at p through as many calls of move (a read or a write) as it takes. False
// with errno when a call fails; a call that moves nothing fails with nothing_moved.
template <class Byte, class Move>
bool MoveAll(Byte* p, size_t n, int nothing_moved, Move move) {
  // A call may move less than asked: with n at 10 and 4 bytes moved, p advances by 4 and the next
  // call asks for 6. With n at 0 no call is made and the result is true.
  while (n > 0) {
    const ssize_t moved = move(p, n);
    if (moved < 0) return false;
    if (moved == 0) {
      errno = nothing_moved;
      return false;
    }
    p += moved;
    n -= static_cast<size_t>(moved);
  }
  return true;
}

}  // namespace

int OpenUncounted(const std::string& name, int flags) {
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseKeepingErrno(int fd) {
  const int err = errno;
  ::close(fd);
  errno = err;
}

bool FileFaultInjected() {
  // Raised before the comparisons, so the count is at least 1 here and an action_at of 0 matches
  // no operation.
  ++operations;
  if (operations == action_at) {
    // Disarmed before it runs, so that the action can arm another one without losing it.
    action_at = 0;
    action_to_run();
  }
  if (fault_at == 0 || operations < fault_at) return false;
  if (operations > fault_at && !fault_persistent) return false;
  errno = fault_errno;
  return true;
}

void InjectFileFault(int nth, int err, bool persistent) {
  // Counted from now: after 5 operations, nth 3 gives 8, so operations 6 and 7 pass and 8 fails.
  // Operation 9 passes again unless persistent is set.
  fault_at = operations + nth;
  fault_errno = err;
  fault_persistent = persistent;
}

void RunAtFileOperation(int nth, void (*action)()) {
  action_at = operations + nth;
  action_to_run = action;
}

void ClearFileFaults() {
  operations = 0;
  action_at = 0;
  fault_at = 0;
  fault_errno = 0;
  fault_persistent = false;
}

int64_t FileOperationCount() { return operations; }

int SysOpen(const std::string& name, int flags) {
  return FileFaultInjected() ? -1 : OpenUncounted(name, flags);
}

ssize_t SysRead(int fd, void* buf, size_t n) {
  // The check stands outside the retry loop, so a read repeated after a signal still counts as one
  // operation.
  if (FileFaultInjected()) return -1;
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t SysWrite(int fd, const void* buf, size_t n) {
  if (FileFaultInjected()) return -1;
  ssize_t r;
  do r = ::write(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

int SysFsync(int fd) { return FileFaultInjected() ? -1 : ::fsync(fd); }

int SysClose(int fd) {
  // The real descriptor is closed even when the failure is injected, or each such test would leak
  // one.
  if (FileFaultInjected()) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return ::close(fd);
}

int SysFstat(int fd, struct stat* st) { return FileFaultInjected() ? -1 : ::fstat(fd, st); }

off_t SysLseek(int fd, off_t offset) {
  return FileFaultInjected() ? -1 : ::lseek(fd, offset, SEEK_SET);
}

bool WriteAll(int fd, const void* data, size_t n) {
  return MoveAll(static_cast<const char*>(data), n, ENOSPC,
                 [fd](const char* p, size_t left) { return SysWrite(fd, p, left); });
}

bool ReadAll(int fd, void* data, size_t n) {
  return MoveAll(static_cast<char*>(data), n, EIO,
                 [fd](char* p, size_t left) { return SysRead(fd, p, left); });
}

bool ReadAllAt(int fd, void* data, size_t n, off_t offset) {
  // offset is captured by reference and moves along with p, so after a short read the next one
  // continues where it ended.
  return MoveAll(static_cast<char*>(data), n, EIO, [fd, &offset](char* p, size_t left) {
    if (FileFaultInjected()) return ssize_t{-1};
    ssize_t r;
    do r = ::pread(fd, p, left, offset);
    while (r < 0 && errno == EINTR);
    if (r > 0) offset += r;
    return r;
  });
}

int OpenRegularFile(const std::string& path, size_t max_bytes, struct stat& st) {
  // O_NONBLOCK lets the open of a FIFO with no writer return at once. The checks then ask the open
  // descriptor, not the path, so they judge the very file that will be read even if the name
  // changes hands.
  const int fd = SysOpen(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  int err = 0;
  if (SysFstat(fd, &st) != 0) err = errno;
  else if (S_ISDIR(st.st_mode)) err = EISDIR;
  else if (!S_ISREG(st.st_mode)) err = EINVAL;
  else if (static_cast<uint64_t>(st.st_size) > max_bytes) err = EFBIG;
  if (err == 0) return fd;
  ::close(fd);
  errno = err;
  return -1;
}

std::string FolderOf(const std::string& path) {
  // "a/b" gives "a", "/b" gives "/" and "b" gives ".".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FlushFolder(const std::string& folder, FolderStep& failed) {
  return FlushFolderCounted(folder, true, failed);
}

void FlushFolderQuietly(const std::string& folder) {
  FolderStep ignored;
  FlushFolderCounted(folder, false, ignored);
}

bool WritingForbidden(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & 0222) == 0) return true;
  // AT_EACCESS asks for the effective user, the one a write would run as. Only EACCES counts as
  // forbidden; another error gives false.
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Ignored signals and the signal mask survive exec, so a child would otherwise inherit ours. Both
// sets take effect only through the flags set last. The caller destroys attributes after the
// spawn.
void InitDefaultSignalsSpawn(posix_spawnattr_t& attributes) {
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

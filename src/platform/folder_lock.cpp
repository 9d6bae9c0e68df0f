#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/run_time_error.h"

namespace {
// The descriptor holding the lock, open until the process ends.
int lock_fd = -1;
}  // namespace

bool TakeFolderLock() {
  if (lock_fd >= 0) return true;
  // Read-only is enough for flock, so a lock file left read-only by another user still serves.
  // The descriptor is not handed to the programs we start (the print queue), so the lock
  // never outlives us in a child.
  int fd;
  do fd = ::open(kFolderLockName, O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) FileCreateFailed(kFolderLockName, errno);
  // flock belongs to the open file, not to the process's other descriptors of the same file,
  // so nothing else the program opens or closes can let it go.
  int r;
  do r = ::flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    RunTimeError(kDosAccessDenied,
                 std::string("lock ") + kFolderLockName + " (" + std::strerror(err) + ")");
  }
  lock_fd = fd;
  return true;
}

void ResetFolderLockForTest() {
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
}

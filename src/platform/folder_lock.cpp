#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/run_time_error.h"

namespace {
// The descriptor holding the lock, open until the process ends.
int lock_fd = -1;

// Opens the lock file, never through a link and never blocking on a FIFO; anything at the
// name that is not a regular file is removed and the file made afresh.
int OpenLockFile() {
  for (int tries = 0; tries < 8; ++tries) {
    int fd;
    do fd = ::open(kFolderLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != ELOOP) FileCreateFailed(kFolderLockName, errno);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    if (fd >= 0) ::close(fd);
    if (::unlink(kFolderLockName) != 0 && errno != ENOENT) FileCreateFailed(kFolderLockName, errno);
  }
  FileCreateFailed(kFolderLockName, ELOOP);
}

// The lock file still has its name: another copy may have removed a planted entry and made
// the file anew between our open and our lock.
bool StillNamed(int fd) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(kFolderLockName, &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

bool TakeFolderLock() {
  if (lock_fd >= 0) return true;
  // Read-only is enough for flock, so a lock file left read-only by another user still serves.
  // The descriptor is not handed to the programs we start (the print queue), so the lock
  // never outlives us in a child.
  for (int tries = 0;; ++tries) {
    const int fd = OpenLockFile();
    // flock belongs to the open file, not to the process's other descriptors of the same
    // file, so nothing else the program opens or closes can let it go.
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
    if (StillNamed(fd) || tries == 8) {
      lock_fd = fd;
      return true;
    }
    ::close(fd);
  }
}

void ResetFolderLockForTest() {
  if (lock_fd >= 0) ::close(lock_fd);
  lock_fd = -1;
}

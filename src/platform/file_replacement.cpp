#include "platform/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_errors.h"
#include "platform/posix_io.h"
#include "platform/run_time_error.h"

namespace {

// Gives work the name path unless path is taken meanwhile. Where the file system cannot rename
// without replacing, a second hard link does the same.
bool RenameToFreeName(const std::string& work, const std::string& path) {
  if (FileFaultInjected()) return false;
  if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (::link(work.c_str(), path.c_str()) != 0) return false;
  ::unlink(work.c_str());
  return true;
}

bool Rename(const std::string& work, const std::string& target, Placing how) {
  if (how == Placing::NewName) return RenameToFreeName(work, target);
  return !FileFaultInjected() && ::rename(work.c_str(), target.c_str()) == 0;
}

// Fails the step with errno, the work file gone unless it has the target's name already.
bool Fail(PlaceStep step, PlaceStep& failed, const std::string& work, bool placed) {
  const int err = errno;
  if (!placed) DropWorkFile(-1, work);
  failed = step;
  errno = err;
  return false;
}

// Whether target is still the file expected describes.
bool StillTheFile(const std::string& target, const struct stat& expected) {
  struct stat now {};
  return ::stat(target.c_str(), &now) == 0 && now.st_ino == expected.st_ino && now.st_size == expected.st_size &&
         now.st_mtim.tv_sec == expected.st_mtim.tv_sec && now.st_mtim.tv_nsec == expected.st_mtim.tv_nsec;
}

void CreateReplacing(DosFile& f, const std::string& name, WorkFileNamer work_name,
                     uint32_t record_size, bool text) {
  const std::string target = FileLinkTarget(name);
  const std::string base = target.substr(target.rfind('/') + 1);
  std::string work = work_name(base);
  if (work == base) work += "$";
  if (text)
    TextCreateWork(f, FileBeside(target, work));
  else
    FileCreateWork(f, FileBeside(target, work), record_size);
  f.replaces = target;
}

}  // namespace

int CreateWorkFile(const std::string& work) {
  // Whatever has the name goes first; should it stay (a folder), the exclusive create says
  // so. The removal is not counted: the create after it is the operation that fails. A name
  // that is free, as it mostly is, is simply created.
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = SysOpen(work, flags);
  if (fd < 0 && errno == EEXIST) {
    ::unlink(work.c_str());
    fd = OpenUncounted(work, flags);
  }
  if (fd >= 0) RemoveOnStop(work);
  return fd;
}

bool PlaceWorkFile(int fd, const std::string& work, const std::string& target, Placing how,
                   PlaceStep& failed, struct stat* written, const struct stat* expected) {
  // The work file reaches the disk before it takes the target's name, so a crash leaves
  // either the old file or the complete new one under that name.
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && (FileFaultInjected() || ::fchmod(fd, old.st_mode & 07777) != 0)) {
    CloseKeepingErrno(fd);
    return Fail(PlaceStep::Mode, failed, work, false);
  }
  if (SysFsync(fd) != 0) {
    CloseKeepingErrno(fd);
    return Fail(PlaceStep::Flush, failed, work, false);
  }
  if (written != nullptr && SysFstat(fd, written) != 0) {
    CloseKeepingErrno(fd);
    return Fail(PlaceStep::Status, failed, work, false);
  }
  if (SysClose(fd) != 0) return Fail(PlaceStep::Close, failed, work, false);
  if (expected != nullptr && !StillTheFile(target, *expected)) return Fail(PlaceStep::Changed, failed, work, false);
  if (!Rename(work, target, how)) return Fail(PlaceStep::Rename, failed, work, false);
  ForgetOnStop(work);
  const std::string folder = FolderOf(target);
  if (how == Placing::NewName) {
    FlushFolderQuietly(folder);
    return true;
  }
  FolderStep step;
  if (FlushFolder(folder, step)) return true;
  return Fail(step == FolderStep::Open    ? PlaceStep::FolderOpen
              : step == FolderStep::Flush ? PlaceStep::FolderFlush
                                          : PlaceStep::FolderClose,
              failed, work, true);
}

void DropWorkFile(int fd, const std::string& work) {
  if (fd >= 0) ::close(fd);
  ::unlink(work.c_str());
  ForgetOnStop(work);
}

void FileCreateReplacing(DosFile& f, const std::string& name, WorkFileNamer work_name,
                         uint32_t record_size) {
  CreateReplacing(f, name, work_name, record_size, false);
}

void TextCreateReplacing(DosFile& f, const std::string& name, WorkFileNamer work_name) {
  CreateReplacing(f, name, work_name, 1, true);
}

void FilePutInPlace(DosFile& f, const std::string& subject) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Close);
  const std::string target = std::exchange(f.replaces, {});
  FileWriteOut(f);
  FileCheckReplaceable(target);
  const int fd = std::exchange(f.fd, -1);
  f.buffer.clear();
  f.buffer.shrink_to_fit();
  PlaceStep failed;
  if (PlaceWorkFile(fd, f.name, target, Placing::Replace, failed)) return;
  const int err = errno;
  switch (failed) {
    case PlaceStep::Mode: FileStop(FileOp::Chmod, f.name, err);
    case PlaceStep::Flush: FileStop(FileOp::Flush, f.name, err);
    case PlaceStep::Status: FileStop(FileOp::Size, f.name, err);
    case PlaceStep::Close: FileStop(FileOp::Close, f.name, err);
    case PlaceStep::Rename: FileStop(FileOp::Rename, f.name, err, " to " + target);
    default: break;
  }
  // The new file has its name already: the stop must not read as a change that failed.
  const std::string folder = FolderOf(target);
  FileStop(failed == PlaceStep::FolderOpen    ? FileOp::Open
           : failed == PlaceStep::FolderFlush ? FileOp::Flush
                                              : FileOp::Close,
           folder, err, "",
           std::string(std::strerror(err)) + "; " + subject + " is in " + target +
               ", but it may not be safe on disk yet");
}

void FileAbandon(DosFile& f) {
  if (f.fd >= 0 && !f.replaces.empty()) {
    DropWorkFile(std::exchange(f.fd, -1), f.name);
    f.replaces.clear();
  }
  FileTryClose(f);
}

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

namespace {

// The first half of placing a work file: its mode, its bytes on the disk, closed.
bool FinishWorkFile(int fd, const std::string& work, const std::string& target, PlaceStep& failed,
                    struct stat* written) {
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
  return true;
}

// The second half: the name taken, the folder flushed.
bool RenameWorkFile(const std::string& work, const std::string& target, Placing how, PlaceStep& failed) {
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

}  // namespace

bool PlaceWorkFile(int fd, const std::string& work, const std::string& target, Placing how,
                   PlaceStep& failed, struct stat* written, const struct stat* expected) {
  if (!FinishWorkFile(fd, work, target, failed, written)) return false;
  if (expected != nullptr && !StillTheFile(target, *expected)) return Fail(PlaceStep::Changed, failed, work, false);
  return RenameWorkFile(work, target, how, failed);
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

namespace {

// The stop for a step of placing f's work file over target.
[[noreturn]] void StopPlacing(const DosFile& f, const std::string& target, PlaceStep failed, int err,
                              const std::string& subject) {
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

// Where a folder's file system makes no hard links (FAT, most network shares of Windows).
bool NoHardLinks(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK; }

// Flushes the folder of name, a stop naming name on a failure: the names made there must last
// before the next step.
void FlushFolderOf(const std::string& name) {
  FolderStep step;
  if (FlushFolder(FolderOf(name), step))
    return;
  FileStop(step == FolderStep::Open ? FileOp::Open : step == FolderStep::Flush ? FileOp::Flush : FileOp::Close, name,
           errno);
}

// Gives the file at from a second name, to, whatever had that name removed first; counted as
// one operation. False with errno.
bool LinkAfresh(const std::string& from, const std::string& to) {
  if (FileFaultInjected()) return false;
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EEXIST) return false;
  ::unlink(to.c_str());
  return ::link(from.c_str(), to.c_str()) == 0;
}

void RenameOrStop(const std::string& from, const std::string& to) {
  if (!FileFaultInjected() && ::rename(from.c_str(), to.c_str()) == 0) return;
  FileStop(FileOp::Rename, from, errno, " to " + to);
}

// See FilePutInPlaceKeeping. The folder's flush is the caller's.
bool KeepBackup(const std::string& target, const std::string& backup) {
  const std::string work = backup + "$";
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT) {
    // An empty file has no bytes to flush: its name, made durable with the backup's, is all.
    const int fd = CreateWorkFile(work);
    if (fd < 0) FileStop(FileOp::Create, work, errno);
    if (SysClose(fd) != 0) FileStop(FileOp::Close, work, errno);
  } else {
    RemoveOnStop(work);
    if (!LinkAfresh(target, work)) {
      const int err = errno;
      ForgetOnStop(work);
      if (!NoHardLinks(err)) FileStop(FileOp::Link, target, err, " to " + work);
      if (FileFaultInjected() || (::unlink(backup.c_str()) != 0 && errno != ENOENT))
        FileStop(FileOp::Erase, backup, errno);
      return false;
    }
  }
  RenameOrStop(work, backup);
  ForgetOnStop(work);
  return true;
}

bool PutInPlace(DosFile& f, const std::string& backup, const std::string& subject) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Close);
  const std::string target = std::exchange(f.replaces, {});
  FileWriteOut(f);
  FileCheckReplaceable(target);
  const int fd = std::exchange(f.fd, -1);
  f.buffer.clear();
  f.buffer.shrink_to_fit();
  // The backup takes its name before the work file's flush, which on a journalling file
  // system carries that name to the disk with the work file's bytes; the folder's flush after
  // it, which the order needs, then finds little left to do.
  const bool kept = backup.empty() || KeepBackup(target, backup);
  PlaceStep failed;
  if (FinishWorkFile(fd, f.name, target, failed, nullptr)) {
    if (!backup.empty()) FlushFolderOf(backup);
    if (RenameWorkFile(f.name, target, Placing::Replace, failed)) return kept;
  }
  StopPlacing(f, target, failed, errno, subject);
}

}  // namespace

void FilePutInPlace(DosFile& f, const std::string& subject) { PutInPlace(f, "", subject); }

bool FilePutInPlaceKeeping(DosFile& f, const std::string& backup, const std::string& subject) {
  return PutInPlace(f, backup, subject);
}

BackupFound FindBackup(const std::string& target, const std::string& backup) {
  struct stat st {};
  if (::lstat(backup.c_str(), &st) != 0) return BackupFound::Missing;
  if (!S_ISREG(st.st_mode)) return BackupFound::NotAFile;
  if (!FileNameTaken(target)) return BackupFound::NoTarget;
  return FilesAreSame(backup, target) ? BackupFound::TheTargetItself : BackupFound::There;
}

namespace {
bool exchange_by_links = false;
}  // namespace

void UseExchangeByLinksForTest(bool by_links) { exchange_by_links = by_links; }

void ExchangeWithBackup(const std::string& target, const std::string& backup, const std::string& spare) {
  if (!FileFaultInjected() && !(exchange_by_links && (errno = EINVAL)) &&
      ::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, backup.c_str(), RENAME_EXCHANGE) == 0) {
    FlushFolderOf(target);
    return;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) FileStop(FileOp::Rename, target, errno, " to " + backup);
  // Each step is on the disk before the next: the file to put back under a work name of its
  // own, then the backup's name on the file that goes, then the target's on the one that comes.
  const std::string held = backup + "$";
  if (!LinkAfresh(backup, held)) FileStop(FileOp::Link, backup, errno, " to " + held);
  FlushFolderOf(held);
  if (!LinkAfresh(target, spare)) FileStop(FileOp::Link, target, errno, " to " + spare);
  RemoveOnStop(spare);
  RenameOrStop(spare, backup);
  ForgetOnStop(spare);
  FlushFolderOf(backup);
  RenameOrStop(held, target);
  FlushFolderOf(target);
}

bool FinishCutExchange(const std::string& target, const std::string& backup) {
  const std::string held = backup + "$";
  struct stat st {};
  if (::lstat(held.c_str(), &st) != 0) return false;
  if (S_ISREG(st.st_mode) && !FilesAreSame(held, target) && FilesAreSame(backup, target)) {
    RenameOrStop(held, target);
    FlushFolderOf(target);
    return true;
  }
  ::unlink(held.c_str());
  return false;
}

void FileAbandon(DosFile& f) {
  if (f.fd >= 0 && !f.replaces.empty()) {
    DropWorkFile(std::exchange(f.fd, -1), f.name);
    f.replaces.clear();
  }
  FileTryClose(f);
}

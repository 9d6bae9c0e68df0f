#pragma once
// The system calls under the platform's files and devices (the DOS file layer, the
// subcommands' plain files, the printers and serial ports), shared inside src/platform.
// Each call counts as one operation for InjectFileFault and, where it is safe, is made again
// when a signal interrupts it.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

// Counts one operation; true, with errno set, when it is the one InjectFileFault chose to fail.
bool FileFaultInjected();

int SysOpen(const std::string& name, int flags);  // close-on-exec, created with mode 0666
// The same open, neither counted nor failed by an injected fault: for presence tests.
int OpenUncounted(const std::string& name, int flags);
// Closes fd after a failure, keeping the failure's errno.
void CloseKeepingErrno(int fd);
ssize_t SysRead(int fd, void* buf, size_t n);
ssize_t SysWrite(int fd, const void* buf, size_t n);
int SysFsync(int fd);
// Never made again: after EINTR the descriptor is gone on Linux. A failure still closes it.
int SysClose(int fd);
int SysFstat(int fd, struct stat* st);
off_t SysLseek(int fd, off_t offset);  // from the start
// Exactly n bytes at offset, the file's position left as it was. False with errno when a read
// fails; the file ending first fails with EIO.
bool ReadAllAt(int fd, void* data, size_t n, off_t offset);

// All n bytes, in as many writes as it takes. False with errno when a write fails; a write
// that takes nothing fails with ENOSPC.
bool WriteAll(int fd, const void* data, size_t n);
// Exactly n bytes. False with errno when a read fails; the file ending first fails with EIO.
bool ReadAll(int fd, void* data, size_t n);

// Opens a regular file of at most max_bytes for reading, its status in st: a FIFO or device
// at the name never blocks the open. -1 with errno otherwise (EISDIR, EINVAL for another kind,
// EFBIG).
int OpenRegularFile(const std::string& path, size_t max_bytes, struct stat& st);

// The folder a path lies in: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path);
// Makes the names in folder last: it is opened, flushed and closed. False with errno when a
// step fails, failed set to that step.
enum class FolderStep { Open, Flush, Close };
bool FlushFolder(const std::string& folder, FolderStep& failed);
// The same flush where only sooner durability hangs on it: no failure is told, and no call
// counts as an operation, so an injected fault always reaches an operation that reports it.
void FlushFolderQuietly(const std::string& folder);

// A file the user has made read-only is never replaced or emptied, whoever runs the program:
// root may write anything, so the permission bits are asked as well as the kernel.
bool WritingForbidden(const std::string& name);

// Starts attributes (posix_spawnattr_init) so that a program we start begins with every
// signal's default action and nothing blocked, whatever ours are.
void InitDefaultSignalsSpawn(posix_spawnattr_t& attributes);

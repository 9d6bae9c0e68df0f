#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/run_time_error.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

enum class Op { Open, Create, Read, Write, Flush, Close, Erase, Rename, Seek, Size, Chmod };

const char* OpName(Op op) {
  switch (op) {
    case Op::Open: return "open";
    case Op::Create: return "create";
    case Op::Read: return "read";
    case Op::Write: return "write";
    case Op::Flush: return "flush";
    case Op::Close: return "close";
    case Op::Erase: return "erase";
    case Op::Rename: return "rename";
    case Op::Seek: return "seek";
    case Op::Size: return "size of";
    case Op::Chmod: return "permissions of";
  }
  return "use";
}

// errno to DOS error number, per operation. Anything unlisted takes the operation's default,
// so an errno never comes through as a number that means something else to DOS.
struct ErrorMapping {
  Op op;
  int err;
  int dos;
};
constexpr ErrorMapping kErrorTable[] = {
    {Op::Open, ENOENT, kDosFileNotFound},       {Op::Open, ENOTDIR, kDosPathNotFound},
    {Op::Open, ENAMETOOLONG, kDosPathNotFound}, {Op::Open, ELOOP, kDosPathNotFound},
    {Op::Open, EMFILE, kDosTooManyOpenFiles},   {Op::Open, ENFILE, kDosTooManyOpenFiles},
    {Op::Open, EROFS, kDosWriteProtected},      {Op::Create, ENOENT, kDosPathNotFound},
    {Op::Create, ENOTDIR, kDosPathNotFound},    {Op::Create, ENAMETOOLONG, kDosPathNotFound},
    {Op::Create, ELOOP, kDosPathNotFound},      {Op::Create, EMFILE, kDosTooManyOpenFiles},
    {Op::Create, ENFILE, kDosTooManyOpenFiles}, {Op::Create, EROFS, kDosWriteProtected},
    {Op::Create, ENOSPC, kDosWriteError},       {Op::Create, EDQUOT, kDosWriteError},
    {Op::Write, EROFS, kDosWriteProtected},     {Op::Flush, EROFS, kDosWriteProtected},
    {Op::Erase, ENOENT, kDosFileNotFound},      {Op::Erase, ENOTDIR, kDosPathNotFound},
    {Op::Erase, EROFS, kDosWriteProtected},     {Op::Rename, ENOENT, kDosFileNotFound},
    {Op::Rename, ENOTDIR, kDosPathNotFound},    {Op::Rename, EACCES, kDosAccessDenied},
    {Op::Rename, EPERM, kDosAccessDenied},      {Op::Rename, EISDIR, kDosAccessDenied},
    {Op::Rename, ENOTEMPTY, kDosAccessDenied},  {Op::Rename, EEXIST, kDosAccessDenied},
    {Op::Rename, EBUSY, kDosAccessDenied},      {Op::Rename, EXDEV, kDosNotSameDevice},
    {Op::Rename, EROFS, kDosWriteProtected},    {Op::Chmod, EROFS, kDosWriteProtected},
    {Op::Seek, EBADF, kDosFileNotOpen},         {Op::Read, EBADF, kDosFileNotOpen},
    {Op::Write, EBADF, kDosFileNotOpen},
};

int DefaultError(Op op) {
  switch (op) {
    case Op::Open:
    case Op::Create:
    case Op::Erase:
    case Op::Chmod: return kDosAccessDenied;
    case Op::Read:
    case Op::Seek:
    case Op::Size: return kDosReadError;
    case Op::Write:
    case Op::Flush:
    case Op::Close:
    case Op::Rename: return kDosWriteError;
  }
  return kDosAccessDenied;
}

int DosErrorFor(Op op, int err) {
  for (const ErrorMapping& m : kErrorTable)
    if (m.op == op && m.err == err) return m.dos;
  return DefaultError(op);
}

[[noreturn]] void Fail(Op op, const std::string& name, int err, const std::string& extra = "",
                       const std::string& reason = "") {
  std::string location = std::string(OpName(op)) + " " + name + extra;
  if (!reason.empty()) location += " (" + reason + ")";
  else if (err != 0) location += std::string(" (") + std::strerror(err) + ")";
  RunTimeError(DosErrorFor(op, err), location);
}

[[noreturn]] void FailNotOpen(const DosFile& f, Op op) {
  RunTimeError(kDosFileNotOpen, std::string(OpName(op)) + " " + f.name + " (file not open)");
}

// Fault injection: the countdown reaches the operation to fail.
int64_t operations = 0;
int64_t fault_at = 0;  // 0: none
int fault_errno = 0;
bool fault_persistent = false;

bool InjectedFault() {
  ++operations;
  if (fault_at == 0 || operations < fault_at) return false;
  if (operations > fault_at && !fault_persistent) return false;
  errno = fault_errno;
  return true;
}

int SysOpen(const std::string& name, int flags) {
  if (InjectedFault()) return -1;
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t SysRead(int fd, void* buf, size_t n) {
  if (InjectedFault()) return -1;
  ssize_t r;
  do r = ::read(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t SysWrite(int fd, const void* buf, size_t n) {
  if (InjectedFault()) return -1;
  ssize_t r;
  do r = ::write(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

int SysFsync(int fd) { return InjectedFault() ? -1 : ::fsync(fd); }
// close is never retried: after EINTR the descriptor is gone on Linux.
int SysClose(int fd) {
  if (InjectedFault()) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return ::close(fd);
}
int SysFstat(int fd, struct stat* st) { return InjectedFault() ? -1 : ::fstat(fd, st); }
off_t SysLseek(int fd, off_t offset) { return InjectedFault() ? -1 : ::lseek(fd, offset, SEEK_SET); }

// A file the user has made read-only is never replaced or emptied, whoever runs the program:
// root may write anything, so the permission bits are asked as well as the kernel.
bool WritingForbidden(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & 0222) == 0) return true;
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void OpenFile(DosFile& f, const std::string& name, uint32_t record_size, bool create, bool text) {
  if (f.fd >= 0) FileClose(f);
  f = DosFile{};
  f.name = name;
  f.record_size = record_size == 0 ? 1 : record_size;
  f.text = text;
  f.writing = create;
  const Op op = create ? Op::Create : Op::Open;
  if (create && WritingForbidden(name)) Fail(op, name, EACCES);
  f.fd = SysOpen(name, create ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY);
  if (f.fd < 0) Fail(op, name, errno);
  if (!create) {
    struct stat st {};
    if (SysFstat(f.fd, &st) != 0) Fail(Op::Size, name, errno);
    if (S_ISDIR(st.st_mode)) Fail(Op::Open, name, EISDIR);
    f.size_bytes = st.st_size;
  }
  f.buffer.resize(std::max<size_t>(kBufferSize, f.record_size));
}

void WriteOut(DosFile& f) {
  size_t done = 0;
  while (done < f.buffer_pos) {
    ssize_t n = SysWrite(f.fd, f.buffer.data() + done, f.buffer_pos - done);
    if (n < 0) Fail(Op::Write, f.name, errno);
    if (n == 0) Fail(Op::Write, f.name, ENOSPC);
    done += static_cast<size_t>(n);
  }
  f.buffer_pos = 0;
}

void Put(DosFile& f, const void* data, size_t n) {
  if (f.fd < 0) FailNotOpen(f, Op::Write);
  if (!f.writing) RunTimeError(kDosFileNotOpenForOutput, "write " + f.name);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    size_t room = f.buffer.size() - f.buffer_pos;
    size_t take = n < room ? n : room;
    std::memcpy(f.buffer.data() + f.buffer_pos, p, take);
    f.buffer_pos += take;
    p += take;
    n -= take;
    f.position += static_cast<int64_t>(take);
    if (f.buffer_pos == f.buffer.size()) WriteOut(f);
  }
  if (f.position > f.size_bytes) f.size_bytes = f.position;
}

// Makes at least one unread byte available; false at the end of the file.
bool Fill(DosFile& f) {
  if (f.buffer_pos < f.buffer_len) return true;
  ssize_t n = SysRead(f.fd, f.buffer.data(), f.buffer.size());
  if (n < 0) Fail(Op::Read, f.name, errno);
  f.buffer_pos = 0;
  f.buffer_len = static_cast<size_t>(n);
  return n > 0;
}

void CheckReading(DosFile& f) {
  if (f.fd < 0) FailNotOpen(f, Op::Read);
  if (f.writing) RunTimeError(kDosFileNotOpenForInput, "read " + f.name);
}

}  // namespace

void FileCreate(DosFile& f, const std::string& name, uint32_t record_size) {
  OpenFile(f, name, record_size, true, false);
}

void FileOpenRead(DosFile& f, const std::string& name, uint32_t record_size) {
  OpenFile(f, name, record_size, false, false);
}

int64_t FileSizeRecords(DosFile& f) {
  if (f.fd < 0) FailNotOpen(f, Op::Size);
  return f.size_bytes / f.record_size;
}

bool FileEof(DosFile& f) {
  if (f.fd < 0) FailNotOpen(f, Op::Read);
  return f.position / f.record_size >= f.size_bytes / f.record_size;
}

void FileSeekRecord(DosFile& f, int64_t record) {
  if (f.fd < 0) FailNotOpen(f, Op::Seek);
  if (f.writing) WriteOut(f);
  const int64_t target = record * f.record_size;
  if (SysLseek(f.fd, static_cast<off_t>(target)) < 0) Fail(Op::Seek, f.name, errno);
  f.position = target;
  f.buffer_pos = f.buffer_len = 0;
}

const uint8_t* FileReadRecordInPlace(DosFile& f) {
  CheckReading(f);
  size_t have = f.buffer_len - f.buffer_pos;
  if (have < f.record_size) {
    // A record that straddles the buffer's end moves to its front and is completed there.
    std::memmove(f.buffer.data(), f.buffer.data() + f.buffer_pos, have);
    f.buffer_pos = 0;
    f.buffer_len = have;
    while (f.buffer_len < f.record_size) {
      ssize_t n = SysRead(f.fd, f.buffer.data() + f.buffer_len, f.buffer.size() - f.buffer_len);
      if (n < 0) Fail(Op::Read, f.name, errno);
      if (n == 0) RunTimeError(kDosReadError, "read " + f.name + " (past its end)");
      f.buffer_len += static_cast<size_t>(n);
    }
  }
  const uint8_t* record = f.buffer.data() + f.buffer_pos;
  f.buffer_pos += f.record_size;
  f.position += f.record_size;
  return record;
}

void FileReadRecord(DosFile& f, void* record) {
  std::memcpy(record, FileReadRecordInPlace(f), f.record_size);
}

void FileWriteRecord(DosFile& f, const void* record) { Put(f, record, f.record_size); }

void TextCreate(DosFile& f, const std::string& name) { OpenFile(f, name, 1, true, true); }
void TextOpenRead(DosFile& f, const std::string& name) { OpenFile(f, name, 1, false, true); }

bool TextEof(DosFile& f) {
  CheckReading(f);
  if (f.text_end) return true;
  if (!Fill(f) || f.buffer[f.buffer_pos] == 26) f.text_end = true;
  return f.text_end;
}

std::string TextReadLine(DosFile& f, size_t max_length) {
  CheckReading(f);
  std::string line;
  while (!f.text_end && Fill(f)) {
    uint8_t c = f.buffer[f.buffer_pos];
    if (c == 26) {
      f.text_end = true;
      break;
    }
    ++f.buffer_pos;
    ++f.position;
    if (c == '\n') break;
    if (c == '\r') {
      // CR LF is one line end; a bare CR ends the line too.
      if (Fill(f) && f.buffer[f.buffer_pos] == '\n') {
        ++f.buffer_pos;
        ++f.position;
      }
      break;
    }
    if (line.size() < max_length) line += static_cast<char>(c);
  }
  return line;
}

void TextWrite(DosFile& f, const std::string& text) { Put(f, text.data(), text.size()); }

void TextWriteLine(DosFile& f, const std::string& line) {
  Put(f, line.data(), line.size());
  Put(f, "\r\n", 2);
}

void FileFlush(DosFile& f) {
  if (f.fd < 0) FailNotOpen(f, Op::Flush);
  if (!f.writing) return;
  WriteOut(f);
  if (SysFsync(f.fd) != 0) Fail(Op::Flush, f.name, errno);
}

void FileClose(DosFile& f) {
  if (f.fd < 0) FailNotOpen(f, Op::Close);
  if (f.writing) WriteOut(f);
  int fd = f.fd;
  f.fd = -1;
  f.buffer.clear();
  f.buffer.shrink_to_fit();
  if (SysClose(fd) != 0) Fail(Op::Close, f.name, errno);
}

void FileErase(const std::string& name) {
  int r = InjectedFault() ? -1 : ::unlink(name.c_str());
  if (r != 0) Fail(Op::Erase, name, errno);
}

void FileRename(const std::string& from, const std::string& to) {
  int r = InjectedFault() ? -1 : ::rename(from.c_str(), to.c_str());
  if (r != 0) Fail(Op::Rename, from, errno, " to " + to);
}

void FileReplace(const std::string& work, const std::string& target) {
  FileCheckReplaceable(target);
  // The work file reaches the disk before it takes the target's name, so a crash leaves
  // either the old file or the complete new one under that name.
  int fd = SysOpen(work, O_RDONLY);
  if (fd < 0) Fail(Op::Open, work, errno);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    int r = InjectedFault() ? -1 : ::fchmod(fd, st.st_mode & 07777);
    if (r != 0) {
      int err = errno;
      ::close(fd);
      Fail(Op::Chmod, work, err);
    }
  }
  if (SysFsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    Fail(Op::Flush, work, err);
  }
  if (SysClose(fd) != 0) Fail(Op::Close, work, errno);
  FileRename(work, target);
  std::string dir = ".";
  if (size_t slash = target.find_last_of('/'); slash != std::string::npos)
    dir = slash == 0 ? "/" : target.substr(0, slash);
  int dfd = SysOpen(dir, O_RDONLY | O_DIRECTORY);
  if (dfd < 0) Fail(Op::Open, dir, errno);
  if (SysFsync(dfd) != 0) {
    int err = errno;
    ::close(dfd);
    Fail(Op::Flush, dir, err);
  }
  if (SysClose(dfd) != 0) Fail(Op::Close, dir, errno);
}

void FileCheckReplaceable(const std::string& name) {
  if (WritingForbidden(name)) RunTimeError(kDosAccessDenied, "replace " + name + " (read-only)");
}

void FileCreateFailed(const std::string& name, int err) { Fail(Op::Create, name, err); }

bool FileOpensReadWrite(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return !WritingForbidden(name);
}

bool FileReadable(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0444) == 0)
    return false;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool FileNameTaken(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

bool FilesAreSame(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool FileTryOpenRead(DosFile& f, const std::string& name, uint32_t record_size) {
  if (f.fd >= 0) FileTryClose(f);
  f = DosFile{};
  f.name = name;
  f.record_size = record_size == 0 ? 1 : record_size;
  f.fd = SysOpen(name, O_RDONLY);
  if (f.fd < 0) return false;
  struct stat st {};
  if (SysFstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    FileTryClose(f);
    return false;
  }
  f.size_bytes = st.st_size;
  return true;
}

bool FileTryReadRecordAt(DosFile& f, int64_t record, void* out) {
  if (f.fd < 0 || f.writing || record < 0) return false;
  const int64_t offset = record * f.record_size;
  if (offset + f.record_size > f.size_bytes) return false;
  if (SysLseek(f.fd, static_cast<off_t>(offset)) < 0) return false;
  uint8_t* p = static_cast<uint8_t*>(out);
  size_t want = f.record_size;
  while (want > 0) {
    ssize_t n = SysRead(f.fd, p, want);
    if (n <= 0) return false;
    p += n;
    want -= static_cast<size_t>(n);
  }
  f.position = offset + f.record_size;
  return true;
}

void FileTryClose(DosFile& f) {
  if (f.fd < 0) return;
  int fd = f.fd;
  f.fd = -1;
  SysClose(fd);  // a read-only descriptor loses nothing when its close fails
}

void DeviceFailure(DeviceOperation op, const std::string& name, int err,
                   const std::string& reason) {
  const Op file_op = op == DeviceOperation::Open    ? Op::Open
                     : op == DeviceOperation::Write ? Op::Write
                                                    : Op::Close;
  Fail(file_op, name, err, "", reason);
}

bool DeviceFaultInjected() { return InjectedFault(); }

namespace {
// A stream opened by a subcommand: the same buffer and bookkeeping as OpenFile.
void StartStream(DosFile& f, int fd, const std::string& name, bool writing) {
  f = DosFile{};
  f.fd = fd;
  f.name = name;
  f.writing = writing;
  f.buffer.resize(kBufferSize);
}
}  // namespace

bool FileTryOpenInput(DosFile& f, const std::string& name, std::string& reason) {
  if (f.fd >= 0) FileTryClose(f);
  const int fd = SysOpen(name, O_RDONLY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (SysFstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : std::strerror(errno);
    ::close(fd);
    return false;
  }
  StartStream(f, fd, name, false);
  f.size_bytes = S_ISREG(st.st_mode) ? st.st_size : 0;
  return true;
}

bool FileTryCreateOutput(DosFile& f, const std::string& name, std::string& reason) {
  if (f.fd >= 0) FileTryClose(f);
  if (WritingForbidden(name)) {
    reason = std::strerror(EACCES);
    return false;
  }
  const int fd = SysOpen(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  StartStream(f, fd, name, true);
  return true;
}

void FileAttachStandardInput(DosFile& f, const std::string& name) {
  StartStream(f, STDIN_FILENO, name, false);
}

void FileAttachStandardOutput(DosFile& f, const std::string& name) {
  StartStream(f, STDOUT_FILENO, name, true);
}

size_t FileReadBlock(DosFile& f, void* out, size_t max) {
  CheckReading(f);
  if (max == 0) return 0;
  if (f.buffer_pos == f.buffer_len) {
    // Large reads go straight to the caller; the buffer only holds what a record read left.
    ssize_t n = SysRead(f.fd, out, max);
    if (n < 0) Fail(Op::Read, f.name, errno);
    f.position += n;
    return static_cast<size_t>(n);
  }
  const size_t take = std::min(max, f.buffer_len - f.buffer_pos);
  std::memcpy(out, f.buffer.data() + f.buffer_pos, take);
  f.buffer_pos += take;
  f.position += static_cast<int64_t>(take);
  return take;
}

void InjectFileFault(int nth, int err, bool persistent) {
  fault_at = operations + nth;
  fault_errno = err;
  fault_persistent = persistent;
}

void ClearFileFaults() {
  operations = 0;
  fault_at = 0;
  fault_errno = 0;
  fault_persistent = false;
}

int64_t FileOperationCount() { return operations; }

bool FileFaultInjected() { return InjectedFault(); }

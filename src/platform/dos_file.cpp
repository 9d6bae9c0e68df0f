/*
 * Reads and writes files of fixed-size records or text lines through one buffer per DosFile, over
 * POSIX descriptors. OpenFile or Adopt sets up the descriptor, the size and the buffer; Put and
 * FileWriteRecordRoom then fill the buffer for WriteOut to empty, while Fill and
 * FileReadRecordRefill load it for the readers. position counts the bytes the caller has read or
 * written, so it differs from the descriptor's own offset while the buffer holds data. Failures
 * here go to FileStop or RunTimeError, but the FileTry functions return false and work without the
 * buffer.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_errors.h"
#include "platform/file_replacement.h"
#include "platform/posix_io.h"
#include "platform/run_time_error.h"

namespace {

// None opens an existing file for reading, Truncating makes or empties the named file, and Work
// leaves the making to CreateWorkFile.
enum class Creation { None, Truncating, Work };

// Closes a file still open in f, which writes out its buffered output, then resets every field.
// name must not be f.name itself, since the reset empties that before it is copied. A record size
// of 0 becomes 1, because the size and end tests divide by it.
void Start(DosFile& f, const std::string& name, uint32_t record_size, bool text, bool writing) {
  if (f.fd >= 0) FileClose(f);
  f = DosFile{};
  f.name = name;
  f.record_size = record_size == 0 ? 1 : record_size;
  f.text = text;
  f.writing = writing;
}

// A reading buffer need not pass the file's own size: a settings file or a short book is read
// in one call, with no more memory than it takes.
void MakeBuffer(DosFile& f, bool plain_file) {
  size_t size = kFileBufferSize;
  if (!f.writing && plain_file && static_cast<uint64_t>(f.size_bytes) < size)
    size = static_cast<size_t>(f.size_bytes) + 1;  // the one more byte sees the end
  // The buffer holds at least one whole record; FileReadRecordRefill and FileWriteRecordRoom hand
  // out pointers to whole records and depend on it.
  f.buffer.resize(std::max<size_t>(size, f.record_size));
}

void OpenFile(DosFile& f, const std::string& name, uint32_t record_size, Creation creation,
              bool text) {
  const bool create = creation != Creation::None;
  Start(f, name, record_size, text, create);
  const FileOp op = create ? FileOp::Create : FileOp::Open;
  if (creation == Creation::Work) {
    f.fd = CreateWorkFile(name);
    if (f.fd < 0) FileStop(op, name, errno);
  } else {
    // Has to come before the open, as O_TRUNC would already have emptied the file.
    if (create && WritingForbidden(name)) FileStop(op, name, EACCES);
    f.fd = SysOpen(name, create ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY);
    if (f.fd < 0) FileStop(op, name, errno);
  }
  if (!create) {
    struct stat st {};
    if (SysFstat(f.fd, &st) != 0) FileStop(FileOp::Size, name, errno);
    // POSIX lets a directory be opened read-only and fails only at the read, so it is turned away
    // here.
    if (S_ISDIR(st.st_mode)) FileStop(FileOp::Open, name, EISDIR);
    f.size_bytes = st.st_size;
    MakeBuffer(f, S_ISREG(st.st_mode));
  } else {
    MakeBuffer(f, false);
  }
}

// The reading open of a file that a presence test has opened itself: the open and the size
// that FileOpenRead would have made are counted, and fail where a fault is injected there.
void Adopt(DosFile& f, int fd, const struct stat& st, const std::string& name,
           uint32_t record_size, bool text) {
  Start(f, name, record_size, text, false);
  // The two checks stand for the open and the fstat, in that order. The descriptor is closed with
  // errno kept, because FileStop reports errno.
  if (FileFaultInjected()) {
    CloseKeepingErrno(fd);
    FileStop(FileOp::Open, name, errno);
  }
  if (FileFaultInjected()) {
    CloseKeepingErrno(fd);
    FileStop(FileOp::Size, name, errno);
  }
  // From here on f owns the descriptor; before this line a failure has to close it separately.
  f.fd = fd;
  f.size_bytes = st.st_size;
  MakeBuffer(f, true);
}

// How much of a write-behind output is written before it is sent on to the disk.
constexpr int64_t kWriteBehindStep = int64_t{4} << 20;

// Hands the buffered bytes to the system and empties the buffer. Afterwards the system has
// everything up to position, which is why the write-behind range below can end there.
void WriteOut(DosFile& f) {
  if (!WriteAll(f.fd, f.buffer.data(), f.buffer_pos)) FileStop(FileOp::Write, f.name, errno);
  f.buffer_pos = 0;
  if (f.write_behind && f.position - f.written_behind >= kWriteBehindStep) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only starts the writing: its errors, if any, are the flush's to report.
    ::sync_file_range(f.fd, f.written_behind, f.position - f.written_behind, SYNC_FILE_RANGE_WRITE);
#endif
    f.written_behind = f.position;
  }
}

void Put(DosFile& f, const void* data, size_t n) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Write);
  if (!f.writing) RunTimeError(kDosFileNotOpenForOutput, "write " + f.name);
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (n > 0) {
    // With 2 bytes of room and 5 to write, the first pass copies 2 and writes the buffer out, and
    // the second copies 3. A buffer that FileWriteRecordRoom left full gives a room of 0: that
    // pass copies nothing and only empties it.
    size_t room = f.buffer.size() - f.buffer_pos;
    size_t take = n < room ? n : room;
    std::memcpy(f.buffer.data() + f.buffer_pos, p, take);
    f.buffer_pos += take;
    p += take;
    n -= take;
    f.position += static_cast<int64_t>(take);
    if (f.buffer_pos == f.buffer.size()) WriteOut(f);
  }
  // Rewriting records after a seek back does not change the size; only writing past the end does.
  if (f.position > f.size_bytes) f.size_bytes = f.position;
}

// Makes at least one unread byte available; false at the end of the file.
bool Fill(DosFile& f) {
  // Reads only when the buffer is used up, as the read overwrites it from the front.
  if (f.buffer_pos < f.buffer_len) return true;
  ssize_t n = SysRead(f.fd, f.buffer.data(), f.buffer.size());
  if (n < 0) FileStop(FileOp::Read, f.name, errno);
  f.buffer_pos = 0;
  f.buffer_len = static_cast<size_t>(n);
  return n > 0;
}

}  // namespace

void FileCreate(DosFile& f, const std::string& name, uint32_t record_size) {
  OpenFile(f, name, record_size, Creation::Truncating, false);
}

void FileCreateWork(DosFile& f, const std::string& name, uint32_t record_size) {
  OpenFile(f, name, record_size, Creation::Work, false);
}

// Call it after the file is created: creating resets f, this flag included.
void FileWriteBehind(DosFile& f) { f.write_behind = true; }

void FileOpenRead(DosFile& f, const std::string& name, uint32_t record_size) {
  OpenFile(f, name, record_size, Creation::None, false);
}

int64_t FileSizeRecords(DosFile& f) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Size);
  // A partial record at the end is not counted: 50 bytes of 18-byte records make 2.
  return f.size_bytes / f.record_size;
}

bool FileEof(DosFile& f) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Read);
  // Compares whole records, so leftover bytes too few for a record count as the end.
  return f.position / f.record_size >= f.size_bytes / f.record_size;
}

void FileSeekRecord(DosFile& f, int64_t record) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Seek);
  // Buffered output belongs at the old place and must go out before the descriptor moves.
  if (f.writing) WriteOut(f);
  const int64_t target = record * f.record_size;
  if (SysLseek(f.fd, static_cast<off_t>(target)) < 0) FileStop(FileOp::Seek, f.name, errno);
  f.position = target;
  // Bytes read ahead come from the old place; kept, they would be returned as the record sought.
  f.buffer_pos = f.buffer_len = 0;
}

// Returns a pointer into f's buffer, good only until the next read or the close. FileReadRecord
// copies the record out for callers that need it longer.
const uint8_t* FileReadRecordRefill(DosFile& f) {
  CheckReading(f);
  size_t have = f.buffer_len - f.buffer_pos;
  if (have < f.record_size) {
    // A record that straddles the buffer's end moves to its front and is completed there.
    std::memmove(f.buffer.data(), f.buffer.data() + f.buffer_pos, have);
    f.buffer_pos = 0;
    f.buffer_len = have;
    // A read may return less than asked, so this repeats until the record is whole. It asks for
    // all the free room, so later records often arrive with it. With 18-byte records and 10 bytes
    // left over, at least 8 more are needed.
    while (f.buffer_len < f.record_size) {
      ssize_t n = SysRead(f.fd, f.buffer.data() + f.buffer_len, f.buffer.size() - f.buffer_len);
      if (n < 0) FileStop(FileOp::Read, f.name, errno);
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

// The record counts as written at once: position and size advance before the caller has filled it.
// The caller must fill all record_size bytes before the next call on f, which may write the buffer
// out.
uint8_t* FileWriteRecordRoom(DosFile& f) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Write);
  if (!f.writing) RunTimeError(kDosFileNotOpenForOutput, "write " + f.name);
  // The buffer goes out when the next record would not fit whole, so a record is never split.
  if (f.buffer.size() - f.buffer_pos < f.record_size) WriteOut(f);
  uint8_t* record = f.buffer.data() + f.buffer_pos;
  f.buffer_pos += f.record_size;
  f.position += f.record_size;
  if (f.position > f.size_bytes) f.size_bytes = f.position;
  return record;
}

void TextCreate(DosFile& f, const std::string& name) {
  OpenFile(f, name, 1, Creation::Truncating, true);
}
void TextCreateWork(DosFile& f, const std::string& name) {
  OpenFile(f, name, 1, Creation::Work, true);
}
void TextOpenRead(DosFile& f, const std::string& name) {
  OpenFile(f, name, 1, Creation::None, true);
}

bool TextEof(DosFile& f) {
  CheckReading(f);
  if (f.text_end) return true;
  // Byte 26 (Ctrl-Z) ends a DOS text even when more bytes follow. Fill comes first, since only
  // then does buffer_pos point at an unread byte.
  if (!Fill(f) || f.buffer[f.buffer_pos] == 26) f.text_end = true;
  return f.text_end;
}

// Characters beyond max_length are read and dropped, so the next call starts at the next line. At
// the end of the text the result is empty, just like a blank line; TextEof tells the two apart.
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
    // The LF may be the first byte of the next buffer load, hence the second Fill; left unread, it
    // would come back as an extra empty line.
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

void TextWrite(DosFile& f, std::string_view text) { Put(f, text.data(), text.size()); }

void TextWriteLine(DosFile& f, const std::string& line) {
  Put(f, line.data(), line.size());
  Put(f, "\r\n", 2);
}

void FileFlush(DosFile& f) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Flush);
  if (!f.writing) return;
  // fsync knows nothing of f's own buffer, so that has to be written first.
  WriteOut(f);
  if (SysFsync(f.fd) != 0) FileStop(FileOp::Flush, f.name, errno);
}

// Passes the buffer to the system but, unlike FileFlush, does not wait for the disk.
void FileWriteOut(DosFile& f) {
  if (f.writing) WriteOut(f);
}

void FileClose(DosFile& f) {
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Close);
  // A file that is to replace another is finished by FilePutInPlace instead of the plain close
  // below.
  if (!f.replaces.empty()) return FilePutInPlace(f);
  if (f.writing) WriteOut(f);
  int fd = f.fd;
  // Cleared before the close, so that a failed close does not leave f looking open and the
  // descriptor closed twice.
  f.fd = -1;
  f.buffer.clear();
  f.buffer.shrink_to_fit();
  if (SysClose(fd) != 0) FileStop(FileOp::Close, f.name, errno);
}

void FileErase(const std::string& name) {
  int r = FileFaultInjected() ? -1 : ::unlink(name.c_str());
  if (r != 0) FileStop(FileOp::Erase, name, errno);
  ForgetOnStop(name);
}

// Follows links one step at a time, so that a missing first name can be returned as it is while a
// link to nothing is reported.
std::string FileLinkTarget(const std::string& name) {
  std::string path = name;
  // The limit ends a circle of links, which is then reported as ELOOP.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (hops == 0) return path;  // missing: the change makes it
      FileStop(FileOp::Open, name, errno, "", "a link to " + path + ", which is not there");
    }
    if (!S_ISLNK(st.st_mode)) return path;
    std::string to(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    // readlink cuts a long target without notice, so a result that fills the buffer is refused.
    if (n <= 0 || static_cast<size_t>(n) >= to.size()) FileStop(FileOp::Open, name, errno);
    to.resize(static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "cfg/a.ini" linking to "b.ini" gives
    // "cfg/b.ini".
    path = to[0] == '/' || path.find('/') == std::string::npos ? to : FolderOf(path) + "/" + to;
  }
  FileStop(FileOp::Open, name, ELOOP);
}

std::string FileBeside(const std::string& target, const std::string& name) {
  return target.find('/') == std::string::npos ? name : FolderOf(target) + "/" + name;
}

// Renaming over a file asks for rights to its folder, not to the file, so a read-only file has to
// be caught here.
void FileCheckReplaceable(const std::string& name) {
  if (WritingForbidden(name)) RunTimeError(kDosAccessDenied, "replace " + name + " (read-only)");
}

void FileCreateFailed(const std::string& name, int err) { FileStop(FileOp::Create, name, err); }

bool FileOpensReadWrite(const std::string& name) {
  // Without O_CREAT or O_TRUNC the test neither makes a missing file nor changes an existing one.
  int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return !WritingForbidden(name);
}

bool FileOpenReadable(DosFile& f, const std::string& name, uint32_t record_size) {
  // Not blocking on a FIFO planted at the name; the flag means nothing to a plain file's reads.
  const int fd = OpenUncounted(name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Examines the opened descriptor, so the file tested is the file read. The mode bits are checked
  // as well because root can open a file that has none set for reading. On false, f is left as it
  // was.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0444) == 0) {
    ::close(fd);
    return false;
  }
  Adopt(f, fd, st, name, record_size, false);
  return true;
}

// Opening for both reading and writing only proves that the file can be written; f itself becomes
// a reading file, and Put refuses it.
bool TextOpenReadWritable(DosFile& f, const std::string& name) {
  const int fd = OpenUncounted(name, O_RDWR | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Anything but a plain file takes the two steps it always took.
    ::close(fd);
    if (!FileOpensReadWrite(name)) return false;
    TextOpenRead(f, name);
    return true;
  }
  // Opening for writing proved the user may write it; only its read-only bits are left.
  if ((st.st_mode & 0222) == 0) {
    ::close(fd);
    return false;
  }
  Adopt(f, fd, st, name, 1, true);
  return true;
}

bool FileReadable(const std::string& name) {
  struct stat st {};
  // Checked before the open, which would wait on a FIFO without a writer.
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0444) == 0)
    return false;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool FileNameTaken(const std::string& name) {
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still takes the name.
  return ::lstat(name.c_str(), &st) == 0;
}

bool FilesAreSame(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // Device and inode together identify a file, so hard links and symbolic links to it match; a
  // name that cannot be examined makes the answer false.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Turns false once another file has been renamed over name, though f can still read the old one.
bool FileIsOpenAs(const DosFile& f, const std::string& name) {
  struct stat open {}, named {};
  return f.fd >= 0 && ::fstat(f.fd, &open) == 0 && ::stat(name.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Makes no buffer, so records are to be read with FileTryReadRecordAt, not with the buffered
// readers.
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
  // The whole record must lie inside the size found at opening: in 40 bytes of 18-byte records,
  // record 1 ends at 36 and is read, while record 2 would end at 54 and is refused.
  if (offset + f.record_size > f.size_bytes) return false;
  if (SysLseek(f.fd, static_cast<off_t>(offset)) < 0 || !ReadAll(f.fd, out, f.record_size))
    return false;
  f.position = offset + f.record_size;
  return true;
}

// May be called again after a close, as f.fd is then -1. It writes out no buffered output.
void FileTryClose(DosFile& f) {
  if (f.fd < 0) return;
  int fd = f.fd;
  f.fd = -1;
  SysClose(fd);  // a read-only descriptor loses nothing when its close fails
}

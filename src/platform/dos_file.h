#pragma once
// DOS file services over POSIX: typed files of fixed-size records and text files of CR LF
// lines, in the current directory unless a name carries a path. Every failure (outside the
// two presence tests) stops the program through RunTimeError with the DOS error number.
// Reads and writes are buffered; a file's memory does not grow with its size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What an open file buffers: a typed file's buffer is never smaller than one record.
inline constexpr size_t kFileBufferSize = 64 * 1024;

// Leaves the bytes of a new buffer as they are: reads and writes fill a file's buffer before
// anything looks at it, and a listing opens two files for a few records.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct DosFile {
  int fd = -1;
  std::string name;
  uint32_t record_size = 1;
  bool text = false;
  bool writing = false;
  int64_t size_bytes = 0;  // size at open, kept up to date by our own writes
  int64_t position = 0;    // byte position as the user of the file sees it
  std::vector<uint8_t, UnclearedAllocator<uint8_t>> buffer;
  size_t buffer_pos = 0;   // next byte to take (reading) or the fill (writing)
  size_t buffer_len = 0;   // valid bytes (reading)
  bool text_end = false;   // a ^Z or the end of the file was met (text reading)
  std::string replaces;    // the file this work file replaces when it is closed
  bool write_behind = false;   // see FileWriteBehind
  int64_t written_behind = 0;  // the bytes from the start already sent on to the disk
};

// Typed files.
void FileCreate(DosFile& f, const std::string& name, uint32_t record_size);  // new, empty
void FileOpenRead(DosFile& f, const std::string& name, uint32_t record_size);
int64_t FileSizeRecords(DosFile& f);  // whole records only
bool FileEof(DosFile& f);             // no whole record left to read
void FileSeekRecord(DosFile& f, int64_t record);  // from 0
void FileReadRecord(DosFile& f, void* record);    // past the last whole record: error 100
void FileWriteRecord(DosFile& f, const void* record);

// What the two in-place calls below do when the buffer cannot serve them as it is: the
// checks, the refill, the write-out.
const uint8_t* FileReadRecordRefill(DosFile& f);
uint8_t* FileWriteRecordRoom(DosFile& f);

// The next record where it lies in the file's buffer, valid until the next call on f: for
// scans that look at every record and keep few of them. Served inline while the buffer holds
// it whole, as scans make the call for every record of a book.
inline const uint8_t* FileReadRecordInPlace(DosFile& f) {
  if (f.fd < 0 || f.writing || f.buffer_len - f.buffer_pos < f.record_size)
    return FileReadRecordRefill(f);
  const uint8_t* record = f.buffer.data() + f.buffer_pos;
  f.buffer_pos += f.record_size;
  f.position += f.record_size;
  return record;
}
// The place of the next record in the file's buffer, counted as written: the caller fills all
// record_size bytes there before its next call on f. For writers that build each record
// where it is written.
inline uint8_t* FileWriteRecordInPlace(DosFile& f) {
  if (f.fd < 0 || !f.writing || f.buffer.size() - f.buffer_pos < f.record_size)
    return FileWriteRecordRoom(f);
  uint8_t* record = f.buffer.data() + f.buffer_pos;
  f.buffer_pos += f.record_size;
  f.position += f.record_size;
  if (f.position > f.size_bytes) f.size_bytes = f.position;
  return record;
}

// A work file of the folder, made afresh as platform/file_replacement.h tells: whatever entry
// has the name (a file, a planted link) is removed first and the file created exclusively,
// never through a link, so nothing outside the folder is written, emptied or re-permissioned.
// If the program stops before the work file is put in place or erased, the stop removes it.
// A work file that replaces a file is opened by FileCreateReplacing instead.
void FileCreateWork(DosFile& f, const std::string& name, uint32_t record_size);
void TextCreateWork(DosFile& f, const std::string& name);
// For an output that is made durable once it is complete (a work file that replaces a book):
// its bytes are sent on to the disk every few megabytes as they are written, so that the
// flush at its end waits for the last few only. A hint the kernel may pass over.
void FileWriteBehind(DosFile& f);

// Text files. Lines end in CR LF when written; reading also takes a bare LF or CR as a line
// end. A ^Z ends the text.
void TextCreate(DosFile& f, const std::string& name);
void TextOpenRead(DosFile& f, const std::string& name);
bool TextEof(DosFile& f);
// Reads one line, keeping at most max_length characters and skipping the rest of it.
std::string TextReadLine(DosFile& f, size_t max_length = 255);
void TextWriteLine(DosFile& f, const std::string& line);
void TextWrite(DosFile& f, std::string_view text);

// Flushes our buffer and the kernel's to the disk.
void FileFlush(DosFile& f);
// A work file opened to replace a file (FileCreateReplacing, an output) is put in its place.
void FileClose(DosFile& f);
void FileErase(const std::string& name);

// The file a change of name replaces: a symbolic link (a book kept among dotfiles) is followed
// to the file it leads to, so the change lands there and the link keeps working. A name that
// is no link, or is missing, is itself. A link that leads nowhere stops with error 2 naming it.
std::string FileLinkTarget(const std::string& name);
// name in the folder target lies in: a work file goes beside the file it will replace.
std::string FileBeside(const std::string& target, const std::string& name);

// Stops with "Runtime error 5 at replace NAME (read-only)" when name is a file whose
// permission bits allow the user no writing (root included, who could write it anyway), so a
// change can refuse before it writes its work file. A missing file passes. Creating a file
// (FileCreate, TextCreate) over such a file stops the same way, with error 5.
void FileCheckReplaceable(const std::string& name);

// The stop for a file this layer did not create itself (the folder lock): the create's
// run-time error for errno err.
[[noreturn]] void FileCreateFailed(const std::string& name, int err);

// Presence tests, which never fail: the file opens for reading and writing, and its
// permission bits allow writing (a read-only file says no, also to root); a regular file
// whose permission bits allow reading opens for reading; a file of that name exists in any
// form.
bool FileOpensReadWrite(const std::string& name);
bool FileReadable(const std::string& name);
bool FileNameTaken(const std::string& name);
// A presence test and the reading open that follows it, with the one open: false, with
// nothing open, where FileReadable (or, for the text file, FileOpensReadWrite) says no, and
// f open as FileOpenRead (TextOpenRead) leaves it otherwise.
bool FileOpenReadable(DosFile& f, const std::string& name, uint32_t record_size);
bool TextOpenReadWritable(DosFile& f, const std::string& name);
// Both names lead to one existing file (the same device and inode).
bool FilesAreSame(const std::string& a, const std::string& b);
// name leads to the file f has open, whatever name f was opened by (standard input included).
bool FileIsOpenAs(const DosFile& f, const std::string& name);

// Reading that answers false instead of stopping, for a file the program can do without
// (zips.db): no error stays behind, and FileTryClose always lets the descriptor go. Each read
// is a direct seek and one record, unbuffered.
bool FileTryOpenRead(DosFile& f, const std::string& name, uint32_t record_size);
bool FileTryReadRecordAt(DosFile& f, int64_t record, void* out);  // record from 0
void FileTryClose(DosFile& f);

// For the other devices the layer's callers open (serial ports): the same stop with the same
// DOS numbers as a file's open, write or close.
enum class DeviceOperation { Open, Write, Close };
[[noreturn]] void DeviceFailure(DeviceOperation op, const std::string& name, int err,
                                const std::string& reason = "");

// Streams for the subcommands, which read and write files a user names. The try forms answer
// false with the system's reason (strerror) instead of stopping, so the caller can name the
// file; once open, reads and writes fail through the run-time error stop like any other.
bool FileTryOpenInput(DosFile& f, const std::string& name, std::string& reason);  // not a directory
// An output that is a regular file (or none yet), links followed, is written to a work file
// beside it that FileClose flushes and renames over it: a failed write leaves the old file as
// it was. Anything else (a device, a pipe) is written directly, and so is a name for one of the
// process's descriptors (/dev/stdout, /proc/self/fd/N) whatever it leads to: through that
// descriptor, so that standard output sent to a file (>> log) takes the bytes where the shell
// put it, after the lines there.
bool FileTryCreateOutput(DosFile& f, const std::string& name, std::string& reason);
// The process's standard input and output as open files under the given names.
void FileAttachStandardInput(DosFile& f, const std::string& name);
void FileAttachStandardOutput(DosFile& f, const std::string& name);
// Up to max bytes of what follows; 0 only at the end of the file.
size_t FileReadBlock(DosFile& f, void* out, size_t max);
// Exactly size bytes at offset of a file open for reading, in one call where the system can,
// past the buffer and leaving the file's position as it was: for reads that hop about a file.
// A file that ends first stops with error 100.
void FileReadAt(DosFile& f, int64_t offset, void* out, size_t size);
// The first size bytes of a file open for reading, mapped into memory instead of read: no
// copy is made and no memory of the program's own is filled, the pages stay the kernel's.
// nullptr where the system refuses (the caller reads instead); never a failure of its own.
// Only for a file the program replaces by renaming, never one cut short while mapped.
const char* FileMapForReading(DosFile& f, size_t size);
void FileUnmap(const char* data, size_t size);

// Fault injection for tests: the nth file operation from now (1 = the next one) fails with
// err, and with persistent every one after it too. Operations are the system calls the
// platform's files and devices make: open, read, write, fsync, close, rename, unlink, fstat,
// fchmod, lseek.
void InjectFileFault(int nth, int err, bool persistent = false);
void ClearFileFaults();
// Runs action (a test's stand-in for another program at work in the folder) just before the
// nth operation from now; the operation then goes ahead.
void RunAtFileOperation(int nth, void (*action)());
// Operations made since the last ClearFileFaults.
int64_t FileOperationCount();

/*
 * Turns a failed file or device operation into a run-time error stop, with a DOS number chosen
 * from the operation and errno together and a location text that says what was being done to which
 * file. FileStop joins the two, and DeviceFailure reaches it by translating its own operation
 * first. The stops for a file in the wrong state bypass the errno lookup and pass a fixed number.
 * Errno comes in as a value, so a caller must take it before another call can change it.
 */
#include "platform/file_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/run_time_error.h"

namespace {

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Create: return "create";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Flush: return "flush";
    case FileOp::Close: return "close";
    case FileOp::Erase: return "erase";
    case FileOp::Rename: return "rename";
    case FileOp::Link: return "link";
    case FileOp::Seek: return "seek";
    // Worded to run on into the file name that FileStop appends, as in "size of book.db".
    case FileOp::Size: return "size of";
    case FileOp::Chmod: return "permissions of";
  }
  return "use";
}

// errno to DOS error number, per operation. Anything unlisted takes the operation's default,
// so an errno never comes through as a number that means something else to DOS.
struct ErrorMapping {
  FileOp op;
  int err;
  int dos;
};
// The same errno can differ by operation: ENOENT is a missing file for Open but a missing path for
// Create, which needs only the folder to exist. The first matching row wins.
constexpr ErrorMapping kErrorTable[] = {
    {FileOp::Open, ENOENT, kDosFileNotFound}, {FileOp::Open, ENOTDIR, kDosPathNotFound},
    {FileOp::Open, ENAMETOOLONG, kDosPathNotFound}, {FileOp::Open, ELOOP, kDosPathNotFound},
    {FileOp::Open, EMFILE, kDosTooManyOpenFiles}, {FileOp::Open, ENFILE, kDosTooManyOpenFiles},
    {FileOp::Open, EROFS, kDosWriteProtected}, {FileOp::Create, ENOENT, kDosPathNotFound},
    {FileOp::Create, ENOTDIR, kDosPathNotFound}, {FileOp::Create, ENAMETOOLONG, kDosPathNotFound},
    {FileOp::Create, ELOOP, kDosPathNotFound}, {FileOp::Create, EMFILE, kDosTooManyOpenFiles},
    {FileOp::Create, ENFILE, kDosTooManyOpenFiles}, {FileOp::Create, EROFS, kDosWriteProtected},
    {FileOp::Create, ENOSPC, kDosWriteError}, {FileOp::Create, EDQUOT, kDosWriteError},
    {FileOp::Write, EROFS, kDosWriteProtected}, {FileOp::Flush, EROFS, kDosWriteProtected},
    {FileOp::Erase, ENOENT, kDosFileNotFound}, {FileOp::Erase, ENOTDIR, kDosPathNotFound},
    {FileOp::Erase, EROFS, kDosWriteProtected}, {FileOp::Rename, ENOENT, kDosFileNotFound},
    {FileOp::Rename, ENOTDIR, kDosPathNotFound}, {FileOp::Rename, EACCES, kDosAccessDenied},
    {FileOp::Rename, EPERM, kDosAccessDenied}, {FileOp::Rename, EISDIR, kDosAccessDenied},
    {FileOp::Rename, ENOTEMPTY, kDosAccessDenied}, {FileOp::Rename, EEXIST, kDosAccessDenied},
    {FileOp::Rename, EBUSY, kDosAccessDenied}, {FileOp::Rename, EXDEV, kDosNotSameDevice},
    {FileOp::Rename, EROFS, kDosWriteProtected}, {FileOp::Link, ENOENT, kDosFileNotFound},
    {FileOp::Link, EACCES, kDosAccessDenied}, {FileOp::Link, EROFS, kDosWriteProtected},
    {FileOp::Chmod, EROFS, kDosWriteProtected},
    {FileOp::Seek, EBADF, kDosFileNotOpen}, {FileOp::Read, EBADF, kDosFileNotOpen},
    {FileOp::Write, EBADF, kDosFileNotOpen},
};

// EACCES on Open has no row and gets access denied here; Rename defaults to a write error, so its
// EACCES needs a row.
int DefaultError(FileOp op) {
  switch (op) {
    case FileOp::Open:
    case FileOp::Create:
    case FileOp::Erase:
    case FileOp::Chmod: return kDosAccessDenied;
    case FileOp::Read:
    case FileOp::Seek:
    case FileOp::Size: return kDosReadError;
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Close:
    case FileOp::Rename:
    case FileOp::Link: return kDosWriteError;
  }
  return kDosAccessDenied;
}

int DosErrorFor(FileOp op, int err) {
  for (const ErrorMapping& m : kErrorTable)
    if (m.op == op && m.err == err) return m.dos;
  return DefaultError(op);
}

}  // namespace

void FileStop(FileOp op, const std::string& name, int err, const std::string& extra,
              const std::string& reason) {
  std::string location = std::string(OpName(op)) + " " + name + extra;
  // A given reason replaces only the text, while err still picks the number. With neither, nothing
  // is appended, since strerror(0) would describe no failure.
  if (!reason.empty()) location += " (" + reason + ")";
  else if (err != 0) location += std::string(" (") + std::strerror(err) + ")";
  RunTimeError(DosErrorFor(op, err), location);
}

void FileStopNotOpen(const DosFile& f, FileOp op) {
  RunTimeError(kDosFileNotOpen, std::string(OpName(op)) + " " + f.name + " (file not open)");
}

void CheckReading(const DosFile& f) {
  // Tested first because a closed DosFile may have writing false and would pass the next check.
  if (f.fd < 0) FileStopNotOpen(f, FileOp::Read);
  if (f.writing) RunTimeError(kDosFileNotOpenForInput, "read " + f.name);
}

void DeviceFailure(DeviceOperation op, const std::string& name, int err,
                   const std::string& reason) {
  // Close is the fallback, so a new DeviceOperation would be reported as a close until it is added
  // here.
  const FileOp file_op = op == DeviceOperation::Open    ? FileOp::Open
                         : op == DeviceOperation::Write ? FileOp::Write
                                                        : FileOp::Close;
  FileStop(file_op, name, err, "", reason);
}

// The DOS file layer's streams for the subcommands: files a user names, and the process's
// standard input and output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/file_errors.h"
#include "platform/posix_io.h"
#include "platform/run_time_error.h"

namespace {

// The same buffer and bookkeeping as a file the layer opens itself.
void StartStream(DosFile& f, int fd, const std::string& name, bool writing) {
  f = DosFile{};
  f.fd = fd;
  f.name = name;
  f.writing = writing;
  f.buffer.resize(kFileBufferSize);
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
  // A regular file, or a name still free, is replaced whole when the output is complete; a
  // device or pipe takes the bytes as they come.
  struct stat st {};
  std::string target = name;
  if (::stat(name.c_str(), &st) == 0 ? S_ISREG(st.st_mode) : errno == ENOENT) {
    if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      if (::realpath(name.c_str(), real) == nullptr) {
        reason = errno == ENOENT ? "a link that leads to nothing" : std::strerror(errno);
        return false;
      }
      target = real;
    }
    const std::string base = target.substr(target.rfind('/') + 1);
    const std::string work = FileBeside(target, "." + base + "." + std::to_string(::getpid()) + ".part");
    ::unlink(work.c_str());
    const int fd = SysOpen(work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    RemoveOnStop(work);
    StartStream(f, fd, work, true);
    f.replaces = target;
    return true;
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

void FileReadAt(DosFile& f, int64_t offset, void* out, size_t size) {
  CheckReading(f);
  if (size > 0 && !ReadAllAt(f.fd, out, size, static_cast<off_t>(offset))) FileStop(FileOp::Read, f.name, errno);
}

size_t FileReadBlock(DosFile& f, void* out, size_t max) {
  CheckReading(f);
  if (max == 0) return 0;
  if (f.buffer_pos == f.buffer_len) {
    // Large reads go straight to the caller; the buffer only holds what a record read left.
    ssize_t n = SysRead(f.fd, out, max);
    if (n < 0) FileStop(FileOp::Read, f.name, errno);
    f.position += n;
    return static_cast<size_t>(n);
  }
  const size_t take = std::min(max, f.buffer_len - f.buffer_pos);
  std::memcpy(out, f.buffer.data() + f.buffer_pos, take);
  f.buffer_pos += take;
  f.position += static_cast<int64_t>(take);
  return take;
}

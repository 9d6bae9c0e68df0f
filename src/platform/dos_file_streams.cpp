// The DOS file layer's streams for the subcommands: files a user names, and the process's
// standard input and output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_file.h"
#include "platform/file_errors.h"
#include "platform/file_replacement.h"
#include "platform/posix_io.h"

namespace {

// The same buffer and bookkeeping as a file the layer opens itself.
void StartStream(DosFile& f, int fd, const std::string& name, bool writing) {
  f = DosFile{};
  f.fd = fd;
  f.name = name;
  f.writing = writing;
  f.buffer.resize(kFileBufferSize);
}

// The descriptor of this process that name stands for (/dev/stdout, /dev/fd/1,
// /proc/self/fd/1, or a link to one of them), -1 when it stands for none. Such a name leads to
// a file the shell opened, and must be written through that opening: opened again it starts at
// the beginning (over the lines of a >> log), and replaced it is no longer the file the shell
// meant.
int DescriptorNamed(const std::string& name) {
  struct stat own {}, thread_own {};
  const bool have_own = ::stat("/proc/self/fd", &own) == 0;
  const bool have_thread_own = ::stat("/proc/thread-self/fd", &thread_own) == 0;
  if (!have_own && !have_thread_own) return -1;
  const auto same = [](const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  };
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = path.substr(slash + 1);
    struct stat st {};
    if (!last.empty() && last.size() < 10 && last.find_first_not_of("0123456789") == std::string::npos &&
        ::stat(folder.c_str(), &st) == 0 &&
        ((have_own && same(st, own)) || (have_thread_own && same(st, thread_own))))
      return std::atoi(last.c_str());
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) return -1;
    const std::string target(to, static_cast<size_t>(n));
    path = target[0] == '/' ? target : folder + "/" + target;
  }
  return -1;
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
  if (const int held = DescriptorNamed(name); held >= 0) {
    // Written as standard output is, at the place and in the mode the descriptor has.
    const int mode = ::fcntl(held, F_GETFL);
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
      reason = std::strerror(mode < 0 ? errno : EBADF);
      return false;
    }
    const int fd = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    StartStream(f, fd, name, true);
    return true;
  }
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
    const int fd = CreateWorkFile(work);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    StartStream(f, fd, work, true);
    f.replaces = target;
    return true;
  }
  // Never made here: a name that is no longer a device is no file to make outside the write path.
  const int fd = SysOpen(name, O_WRONLY);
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

const char* FileMapForReading(DosFile& f, size_t size) {
  CheckReading(f);
  if (size == 0 || size > static_cast<uint64_t>(f.size_bytes)) return nullptr;
  // Populated at once: the caller reads all of it, and one call maps the pages that many
  // faults would.
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, f.fd, 0);
  return data == MAP_FAILED ? nullptr : static_cast<const char*>(data);
}

void FileUnmap(const char* data, size_t size) {
  if (data != nullptr) ::munmap(const_cast<char*>(data), size);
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

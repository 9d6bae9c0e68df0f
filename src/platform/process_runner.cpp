#include "platform/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/posix_io.h"
#include "platform/presenter.h"

extern char** environ;

namespace {

constexpr int kCommandWaitMs = 10 * 1000;
int command_wait_ms = kCommandWaitMs;

// What the waiter tells us about the command through the status pipe.
struct Report {
  int32_t started;  // 1: status says how it ended; 0: error says why it never started
  int32_t error;
  int32_t status;
};

enum class Heard { Report, Nothing, Lost };

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// A file in memory of a fixed size for one of the command's outputs. A handler that keeps
// talking for hours after we stopped waiting meets a full file, not our memory.
int CaptureFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, kCommandOutputMost) != 0 ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// What the command wrote there: the file was all zero bytes, so its text ends at the first.
std::string CaughtText(int fd) {
  std::string text(kCommandOutputMost, '\0');
  ssize_t n;
  do n = pread(fd, text.data(), text.size(), 0);
  while (n < 0 && errno == EINTR);
  text.resize(n < 0 ? 0 : static_cast<size_t>(n));
  const size_t end = text.find('\0');
  if (end != std::string::npos) text.resize(end);
  return text;
}

void CloseFrom(int first) {
  if (close_range(static_cast<unsigned>(first), ~0U, 0) == 0) return;
  const long most = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd < (most > 0 && most < 65536 ? most : 65536); ++fd)
    close(static_cast<int>(fd));
}

void SendReport(int fd, const Report& report) {
  ssize_t n;
  do n = write(fd, &report, sizeof report);
  while (n < 0 && errno == EINTR);
}

// The waiter, a grandchild of ours whose parent ended at once: neither it nor the command it
// waits for can ever be our zombie. It is a copy of us, so before anything else it lets go of
// all we hold (the folder lock, the terminal, our signal handlers) but the status pipe.
[[noreturn]] void BecomeWaiter(char* const* argv, int out_fd, int err_fd, int status_fd) {
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  // We stop listening after the wait; its report then goes nowhere, quietly.
  signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();  // no controlling terminal: nothing it starts can open ours

  // Copies above the standard three first, so no move below overwrites a source.
  out_fd = fcntl(out_fd, F_DUPFD_CLOEXEC, 10);
  err_fd = fcntl(err_fd, F_DUPFD_CLOEXEC, 10);
  status_fd = fcntl(status_fd, F_DUPFD_CLOEXEC, 10);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(null_fd, 0);
  dup2(out_fd, 1);
  dup2(err_fd, 2);
  dup3(status_fd, 3, O_CLOEXEC);
  CloseFrom(4);

  posix_spawnattr_t attributes;
  InitDefaultSignalsSpawn(attributes);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv, environ);
  Report report{0, spawned, 0};
  if (spawned == 0) {
    dup2(0, 1);
    dup2(0, 2);
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    report = r < 0 ? Report{0, errno, 0} : Report{1, 0, status};
  }
  SendReport(3, report);
  _exit(0);
}

// Waits the command wait at most for the waiter's report.
Heard AwaitReport(int fd, Report& report) {
  const int64_t deadline = MonotonicMs() + command_wait_ms;
  auto* bytes = reinterpret_cast<char*>(&report);
  size_t have = 0;
  while (have < sizeof report) {
    const int64_t left = deadline - MonotonicMs();
    if (left <= 0) return Heard::Nothing;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;  // a resize of the terminal, say
    if (ready < 0) return Heard::Lost;
    if (ready == 0) return Heard::Nothing;
    const ssize_t n = read(fd, bytes + have, sizeof report - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Heard::Lost;
    have += static_cast<size_t>(n);
  }
  return Heard::Report;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& words) {
  CommandResult result;
  result.code = ENOENT;
  if (words.empty() || words[0].empty()) return result;
  // Everything the children need is made before they exist.
  std::vector<std::string> texts = words;
  std::vector<char*> argv;
  for (std::string& word : texts) argv.push_back(word.data());
  argv.push_back(nullptr);

  const int out_fd = CaptureFile("qvl-command-output");
  const int err_fd = out_fd < 0 ? -1 : CaptureFile("qvl-command-errors");
  int status_pipe[2] = {-1, -1};
  if (err_fd < 0 || pipe2(status_pipe, O_CLOEXEC) != 0) {
    result.code = errno;
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    return result;
  }

  // The screen says what we wait for.
  PresentScreen();
  // No handler of ours may run in the children before the waiter has put back the defaults.
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t middle = fork();
  if (middle == 0) {
    const pid_t waiter = fork();
    if (waiter == 0) BecomeWaiter(argv.data(), out_fd, err_fd, status_pipe[1]);
    if (waiter < 0) SendReport(status_pipe[1], Report{0, errno, 0});
    _exit(0);
  }
  const int fork_errno = errno;
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(status_pipe[1]);

  Report report{};
  Heard heard = Heard::Lost;
  if (middle < 0) {
    report = Report{0, fork_errno, 0};
    heard = Heard::Report;
  } else {
    int status;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    heard = AwaitReport(status_pipe[0], report);
  }
  close(status_pipe[0]);

  if (heard == Heard::Nothing) {
    result.end = CommandEnd::StillRunning;
    result.code = 0;
  } else if (heard == Heard::Lost) {
    result.code = ECHILD;
  } else if (!report.started) {
    result.code = report.error;
  } else if (WIFEXITED(report.status)) {
    result.end = CommandEnd::Exited;
    result.code = WEXITSTATUS(report.status);
  } else {
    result.end = CommandEnd::Signalled;
    result.code = WTERMSIG(report.status);
  }
  result.output = CaughtText(out_fd);
  result.error_output = CaughtText(err_fd);
  close(out_fd);
  close(err_fd);
  return result;
}

void SetCommandWaitForTest(int milliseconds) { command_wait_ms = milliseconds; }
void ResetProcessRunnerForTest() { command_wait_ms = kCommandWaitMs; }

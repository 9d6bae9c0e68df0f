#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
// Crashes restore the terminal too: a shell left in raw mode is worse than the crash.
constexpr int kTerminatingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT,
                                       SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

int modes_fd = -1;
struct termios saved_modes;
bool modes_saved = false;

// Fixed storage: the signal path cannot allocate.
char restore_bytes[1024];
size_t restore_length = 0;
volatile sig_atomic_t restored = 0;

int resize_pipe[2] = {-1, -1};

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

void OnTerminatingSignal(int signal_number) {
  RestoreTerminalNow();
  // SA_RESETHAND put the default action back and SA_NODEFER lets it act at once.
  raise(signal_number);
}

void OnResize(int) {
  const int saved_errno = errno;
  const char byte = 1;
  if (write(resize_pipe[1], &byte, 1) < 0) {
    // The pipe is full: a resize is already waiting to be seen.
  }
  errno = saved_errno;
}

void SetHandlers(bool install) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = install ? OnTerminatingSignal : SIG_DFL;
  action.sa_flags = install ? SA_RESETHAND | SA_NODEFER : 0;
  for (int s : kTerminatingSignals) sigaction(s, &action, nullptr);
}

sigset_t TerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kTerminatingSignals) sigaddset(&set, s);
  return set;
}
}  // namespace

void SaveTerminalModes(int fd) {
  modes_fd = fd;
  modes_saved = tcgetattr(fd, &saved_modes) == 0;
}

void SetTerminalRestoreBytes(const std::string& bytes) {
  // Held signals cannot see a half-copied buffer.
  sigset_t set = TerminatingSet(), old;
  sigprocmask(SIG_BLOCK, &set, &old);
  restore_length = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), restore_length);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

int InstallTerminalSignals() {
  if (resize_pipe[0] < 0 && pipe2(resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    resize_pipe[0] = resize_pipe[1] = -1;
  }
  restored = 0;
  SetHandlers(true);
  // A device or printer file that stops reading would kill us with SIGPIPE and leave the
  // terminal raw; ignored, the write fails with EPIPE and stops with a run-time error.
  signal(SIGPIPE, SIG_IGN);
  if (resize_pipe[1] >= 0) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
  }
  return resize_pipe[0];
}

bool TakeTerminalResize() {
  if (resize_pipe[0] < 0) return false;
  bool resized = false;
  char buffer[64];
  while (read(resize_pipe[0], buffer, sizeof buffer) > 0) resized = true;
  return resized;
}

void HoldTerminatingSignals() {
  sigset_t set = TerminatingSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void ReleaseTerminalSignals() {
  restored = 1;
  SetHandlers(false);
  signal(SIGWINCH, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  sigset_t set = TerminatingSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void RestoreTerminalNow() {
  if (restored) return;
  restored = 1;
  const int saved_errno = errno;
  if (modes_fd >= 0) {
    WriteAll(modes_fd, restore_bytes, restore_length);
    if (modes_saved) tcsetattr(modes_fd, TCSADRAIN, &saved_modes);
  }
  errno = saved_errno;
}

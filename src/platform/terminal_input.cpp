/*
 * A reader thread blocks in poll on the terminal and a stop eventfd, and appends what it reads,
 * with a time per byte, to two buffers under a mutex. It then raises a second eventfd for the
 * consumer to poll, and TakeTerminalInput moves both buffers out. End of input or a failed read is
 * handed over as a flag in the same way and ends the thread.
 */
#include "platform/terminal_input.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {
// What the reader has taken and the system not yet, guarded by handed_lock.
pthread_mutex_t handed_lock = PTHREAD_MUTEX_INITIALIZER;
std::string handed_bytes;
std::vector<int64_t> handed_times;
bool terminal_gone = false;

int input_fd = -1;
int ready_fd = -1;  // counts hand-overs not yet taken
int stop_fd = -1;   // asks the reader to stop
pthread_t reader;
bool reading = false;

void Raise(int fd) {
  const uint64_t one = 1;
  ssize_t n;
  do n = write(fd, &one, sizeof one);
  while (n < 0 && errno == EINTR);
}

void Lower(int fd) {
  uint64_t count;
  if (read(fd, &count, sizeof count) < 0) {
    // Nothing was raised: a wake-up whose bytes an earlier take already had.
  }
}

void* ReadTerminal(void*) {
  char buffer[256];
  for (;;) {
    pollfd fds[2] = {{input_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Checked before the terminal, so bytes waiting when a stop comes are left unread.
    if (ready > 0 && fds[1].revents != 0) return nullptr;
    ssize_t n = -1;
    if (ready > 0) {
      n = read(input_fd, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    const int64_t now = MonotonicMicros();
    pthread_mutex_lock(&handed_lock);
    if (n > 0) {
      handed_bytes.append(buffer, static_cast<size_t>(n));
      // Keeps both buffers equally long: three bytes read at once get three equal times.
      handed_times.insert(handed_times.end(), static_cast<size_t>(n), now);
    } else {
      terminal_gone = true;
    }
    pthread_mutex_unlock(&handed_lock);
    Raise(ready_fd);
    if (n <= 0) return nullptr;
  }
}
}  // namespace

int64_t MonotonicMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1'000'000LL + ts.tv_nsec / 1000;
}

bool StartTerminalInput(int fd) {
  if (reading) return true;
  if (ready_fd < 0) ready_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stop_fd < 0) stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (ready_fd < 0 || stop_fd < 0) return false;
  input_fd = fd;
  terminal_gone = false;
  // Every signal stays with the system's thread, whose handlers restore the terminal and
  // whose waits a resize ends.
  sigset_t all, before;
  // A new thread inherits this mask, so there is no moment when the reader could take a signal.
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int failed = pthread_create(&reader, nullptr, ReadTerminal, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (failed != 0) {
    errno = failed;
    return false;
  }
  reading = true;
  return true;
}

void StopTerminalInput() {
  if (!reading) return;
  Raise(stop_fd);
  pthread_join(reader, nullptr);
  // Back from 1 to 0, or the next reader would end at its first poll.
  Lower(stop_fd);
  reading = false;
}

int TerminalInputReadyFd() { return ready_fd; }

bool TakeTerminalInput(std::string& bytes, std::vector<int64_t>& arrived) {
  // Lowered before the buffers are emptied: a hand-over in between costs at most an empty wake-up,
  // while lowering afterwards could lose the signal for bytes still waiting.
  Lower(ready_fd);
  pthread_mutex_lock(&handed_lock);
  bytes += handed_bytes;
  arrived.insert(arrived.end(), handed_times.begin(), handed_times.end());
  handed_bytes.clear();
  handed_times.clear();
  const bool there = !terminal_gone;
  pthread_mutex_unlock(&handed_lock);
  return there;
}

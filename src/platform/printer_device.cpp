#include "platform/printer_device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix_io.h"
#include "platform/run_time_error.h"

extern char** environ;

namespace {

constexpr size_t kPipeChunk = 64 * 1024;
constexpr size_t kReasonMax = 300;

// A command that stops reading must not kill us with SIGPIPE: the write reports it instead
// and the command's own words say why.
struct sigaction saved_sigpipe;
int commands_open = 0;

void HoldBrokenPipe() {
  if (commands_open++ > 0) return;
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_sigpipe);
}

void ReleaseBrokenPipe() {
  if (--commands_open == 0) sigaction(SIGPIPE, &saved_sigpipe, nullptr);
}

[[noreturn]] void Refused(const PrintOutput& out, const std::string& reason) {
  RunTimeError(kDosDeviceWriteFault,
               "print " + out.name + " through |" + out.command + " (" + reason + ")");
}

// What the command wrote to its error output, as one line fit for the normal screen: line
// ends become "; ", other control bytes "?", and a long text is cut.
std::string CaughtReason(int fd) {
  char buf[4096];
  ssize_t n = -1;
  if (lseek(fd, 0, SEEK_SET) == 0) {
    do n = read(fd, buf, sizeof buf);
    while (n < 0 && errno == EINTR);
  }
  std::string reason;
  bool line_end = false;
  for (ssize_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c == '\n' || c == '\r') {
      line_end = !reason.empty();
      continue;
    }
    if (line_end) reason += "; ";
    line_end = false;
    reason += (c < 32 || c == 127) ? '?' : static_cast<char>(c);
  }
  while (!reason.empty() && reason.back() == ' ') reason.pop_back();
  if (reason.size() > kReasonMax) reason = reason.substr(0, kReasonMax) + "...";
  return reason;
}

// Lets the command see the end of the text and waits for it. Empty when it took the job,
// otherwise why not.
std::string AwaitCommand(PrintOutput& out) {
  if (out.pipe_fd >= 0) close(out.pipe_fd);
  out.pipe_fd = -1;
  int status = 0;
  pid_t r;
  do r = waitpid(out.pid, &status, 0);
  while (r < 0 && errno == EINTR);
  const int wait_errno = errno;
  out.pid = -1;
  std::string reason = CaughtReason(out.capture_fd);
  close(out.capture_fd);
  out.capture_fd = -1;
  ReleaseBrokenPipe();
  if (r < 0) return std::string("lost the command: ") + std::strerror(wait_errno);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (!reason.empty()) return reason;
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "ended by signal " + std::to_string(WTERMSIG(status));
}

void SendPending(PrintOutput& out) {
  if (!WriteAll(out.pipe_fd, out.pending.data(), out.pending.size())) {
    const int err = errno;
    std::string reason = AwaitCommand(out);
    if (reason.empty()) reason = std::string("it stopped reading: ") + std::strerror(err);
    Refused(out, reason);
  }
  out.pending.clear();
}

// Starts program (looked for on PATH, or at its path) with args, reading the text from a pipe.
void StartCommand(PrintOutput& out, const char* program, bool search_path,
                  std::vector<std::string> args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Refused(out, std::string("no pipe: ") + std::strerror(errno));
  out.capture_fd = memfd_create("qvl-print-errors", MFD_CLOEXEC);
  if (out.capture_fd < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    Refused(out, std::string("no room for its messages: ") + std::strerror(err));
  }

  // The command reads the text, its messages are kept for us, its chatter ("request id
  // is ...") goes nowhere: the terminal belongs to the screen.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.capture_fd, 2);
  // It starts with default signal actions and nothing blocked, whatever ours are.
  posix_spawnattr_t attributes;
  InitDefaultSignalsSpawn(attributes);

  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = (search_path ? posix_spawnp : posix_spawn)(&pid, program, &actions,
                                                                 &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(fds[0]);
  if (spawned != 0) {
    close(fds[1]);
    close(out.capture_fd);
    out.capture_fd = -1;
    Refused(out, std::string("cannot start ") + program + ": " + std::strerror(spawned));
  }
  out.pid = pid;
  out.pipe_fd = fds[1];
  HoldBrokenPipe();
  out.pending.reserve(kPipeChunk);
}

}  // namespace

std::optional<PrintCharset> PrintCharsetNamed(const std::string& name) {
  auto same = [&name](const char* known) { return strcasecmp(name.c_str(), known) == 0; };
  if (same("utf-8")) return PrintCharset::Utf8;
  if (same("cp437")) return PrintCharset::Cp437;
  return std::nullopt;
}

void PrinterOpen(PrintOutput& out, const std::string& name, const std::string& route,
                 const std::string& title, std::optional<PrintCharset> charset) {
  out = PrintOutput{};
  out.name = name;
  if (route.empty()) {
    // The title is one word of lp's own arguments, in the UTF-8 a job's name is: no shell
    // reads it, and no control code of it reaches the queue.
    std::string job_title;
    AppendGlyphsUtf8(job_title, reinterpret_cast<const uint8_t*>(title.data()), title.size());
    out.command = "lp";
    out.charset = charset.value_or(PrintCharset::Utf8);
    StartCommand(out, "lp", true, {"lp", "-t", job_title});
  } else if (route[0] == '|') {
    out.command = route.substr(1);
    out.charset = charset.value_or(PrintCharset::Utf8);
    StartCommand(out, "/bin/sh", false, {"/bin/sh", "-c", out.command});
  } else {
    out.charset = charset.value_or(PrintCharset::Cp437);
    TextCreate(out.file, route);
  }
}

void PrintFileOpen(PrintOutput& out, const std::string& file_name) {
  out = PrintOutput{};
  out.name = file_name;
  TextCreate(out.file, file_name);
}

void PrintWrite(PrintOutput& out, const std::string& text) {
  if (out.pid < 0) {
    TextWrite(out.file, text);
    return;
  }
  out.pending += text;
  if (out.pending.size() >= kPipeChunk) SendPending(out);
}

void PrintClose(PrintOutput& out) {
  if (out.pid < 0) {
    FileClose(out.file);
    return;
  }
  SendPending(out);
  const std::string reason = AwaitCommand(out);
  if (!reason.empty()) Refused(out, reason);
}

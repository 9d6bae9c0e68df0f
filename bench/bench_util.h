#pragma once
// What the benchmarks share: timing, medians, the plain file copies their baselines make, the
// peak-memory runs in processes of their own, and the start of main.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ratio>
#include <string>
#include <vector>

[[noreturn]] inline void Die(const char* what) {
  std::perror(what);
  std::exit(1);
}

// How long fn takes, in Unit (std::milli: milliseconds).
template <class Unit>
double Elapsed(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, Unit>(std::chrono::steady_clock::now() - start).count();
}
inline double Ms(const std::function<void()>& fn) { return Elapsed<std::milli>(fn); }
inline double Micros(const std::function<void()>& fn) { return Elapsed<std::micro>(fn); }

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The file layer's buffer size, which the baselines read and write in too.
constexpr size_t kBuffer = 64 * 1024;

// Flushes path to the disk: a file, or a folder with O_DIRECTORY in flags.
inline void FsyncPath(const char* path, int flags) {
  const int fd = ::open(path, flags);
  if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0) Die(path);
}

// Every byte of from read and written once to a new file to, kBuffer bytes at a time.
inline void CopyBytes(const char* from, const char* to) {
  const int in = ::open(from, O_RDONLY);
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) Die("copy");
  std::vector<char> buf(kBuffer);
  ssize_t n;
  while ((n = ::read(in, buf.data(), buf.size())) > 0)
    if (::write(out, buf.data(), static_cast<size_t>(n)) != n) Die("copy write");
  ::close(in);
  if (::close(out) != 0) Die("copy close");
}

// The least a run over a folder of cards or events does: every file's size and time, by the
// folder's listing.
inline void ListFolderStamps(const char* folder) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) Die("opendir");
  int64_t total = 0;
  struct stat st {};
  while (const dirent* e = ::readdir(dir))
    if (e->d_name[0] != '.' && ::fstatat(::dirfd(dir), e->d_name, &st, 0) == 0) total += st.st_size + st.st_mtime;
  ::closedir(dir);
  if (total == 0) Die("empty folder");
}

// Runs this program again as "self --peak ARGS..." and gives that process's peak resident
// size in kB, so that what one operation takes is its own.
inline long PeakKb(const std::string& self, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string peak = "--peak";
  std::vector<std::string> copies = args;
  argv.push_back(const_cast<char*>(self.c_str()));
  argv.push_back(peak.data());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Die("peak child");
  return ru.ru_maxrss;
}

// A benchmark program: "NAME WORK_DIR [OPERAND...]" makes WORK_DIR, enters it and runs;
// "NAME --peak ARGS..." is one of its own peak-memory runs.
struct BenchProgram {
  const char* usage;  // "store_bench WORK_DIR ZIPS_DB"
  size_t operands;    // WORK_DIR included
  // The peak run, given ARGS; its exit code. None for a benchmark without peak runs.
  std::function<int(const std::vector<std::string>& args)> peak;
  // The benchmark, given the program's own path and the operands, each made absolute before
  // WORK_DIR was entered.
  std::function<void(const std::string& self, const std::vector<std::string>& operands)> run;
};

inline int BenchMain(int argc, char** argv, const BenchProgram& program) {
  namespace fs = std::filesystem;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (program.peak && !args.empty() && args[0] == "--peak")
    return program.peak({args.begin() + 1, args.end()});
  if (args.size() != program.operands) {
    std::fprintf(stderr, "usage: %s\n", program.usage);
    return 2;
  }
  const std::string self = fs::absolute(argv[0]).string();
  std::vector<std::string> operands;
  for (const std::string& operand : args) operands.push_back(fs::absolute(operand).string());
  fs::create_directories(operands[0]);
  fs::current_path(operands[0]);
  program.run(self, operands);
  return 0;
}

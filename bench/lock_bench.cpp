// The folder lock's cost at start-up, against the presence test of qvl.ini that every start
// makes anyway (one open and close of a file in the folder):
//   lock_bench WORK_DIR
// Each round takes the lock in a fresh process state (the lock file there already, as from
// the second start on) and lets it go; medians of alternating rounds.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/ini_file.h"
#include "platform/folder_lock.h"

namespace {
double Micros(void (*fn)()) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lock_bench WORK_DIR\n");
    return 2;
  }
  mkdir(argv[1], 0755);
  if (chdir(argv[1]) != 0) return 1;
  std::FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) return 1;
  std::fputs("QVLFILE=qvl.db\r\n", ini);
  std::fclose(ini);

  const double first = Micros([] {
    if (!TakeFolderLock()) std::exit(1);
    ResetFolderLockForTest();
  });
  std::vector<double> lock, baseline;
  for (int i = 0; i < 2000; ++i) {
    lock.push_back(Micros([] {
      if (!TakeFolderLock()) std::exit(1);
      ResetFolderLockForTest();
    }));
    baseline.push_back(Micros([] {
      if (!FileExists(kIniFileName)) std::exit(1);
    }));
  }
  const double l = Median(lock), b = Median(baseline);
  std::printf("%-34s %10s %12s %7s\n", "operation", "op us", "baseline us", "ratio");
  std::printf("%-34s %10.1f %12s %7s\n", "folder lock, lock file created", first, "-", "-");
  std::printf("%-34s %10.1f %12.1f %7.2f%s\n", "folder lock, lock file there", l, b, l / b,
              l < 1000 ? "" : "  over 1 ms");
  return 0;
}

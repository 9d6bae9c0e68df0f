// The folder lock's cost at start-up, against the presence test of qvl.ini that every start
// makes anyway (one open and close of a file in the folder):
//   lock_bench WORK_DIR
// Each round takes the lock in a fresh process state (the lock file there already, as from
// the second start on) and lets it go; medians of alternating rounds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "config/ini_file.h"
#include "platform/folder_lock.h"

namespace {

void TakeAndRelease() {
  if (!TakeFolderLock()) std::exit(1);
  ResetFolderLockForTest();
}

void Run() {
  std::FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fputs("QVLFILE=qvl.db\r\n", ini);
  std::fclose(ini);

  const double first = Micros(TakeAndRelease);
  std::vector<double> lock, baseline;
  for (int i = 0; i < 2000; ++i) {
    lock.push_back(Micros(TakeAndRelease));
    baseline.push_back(Micros([] {
      if (!FileExists(kIniFileName)) std::exit(1);
    }));
  }
  const double l = Median(lock), b = Median(baseline);
  std::printf("%-34s %10s %12s %7s\n", "operation", "op us", "baseline us", "ratio");
  std::printf("%-34s %10.1f %12s %7s\n", "folder lock, lock file created", first, "-", "-");
  std::printf("%-34s %10.1f %12.1f %7.2f%s\n", "folder lock, lock file there", l, b, l / b,
              l < 1000 ? "" : "  over 1 ms");
}

}  // namespace

int main(int argc, char** argv) {
  return BenchMain(argc, argv, {"lock_bench WORK_DIR", 1, nullptr,
                                [](const std::string&, const std::vector<std::string>&) { Run(); }});
}

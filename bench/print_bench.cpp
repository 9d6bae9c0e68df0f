// The address book printout against its baseline in the same run:
//   print_bench WORK_DIR
// - PrintAddressBook to a file (printer 1 set to a file path) on books of 1,000, 10,000 and
//   100,000 records, against a plain copy of a file of as many bytes as the printout writes;
// - peak memory of the printout, one fresh process per book size, at 1,000 and 100,000.
// Timings are medians of alternating runs of the printout and its baseline.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "db/contact_record.h"
#include "platform/headless_presenter.h"
#include "print/printout.h"
#include "screen/key_reader.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTarget = 2.0;

void MakeBook(int records) {
  FILE* f = std::fopen("qvl.db", "wb");
  if (!f) Die("book");
  for (int i = 0; i < records; ++i) {
    ContactRecord r = ClearedRecord();
    char last[16];
    std::snprintf(last, sizeof last, "Name%07d", i);
    SetShortText(r.RecordNo, RecordNumberText(i + 1));
    SetShortText(r.Last, last);
    SetShortText(r.First, "Alexander");
    SetShortText(r.Company, "Springfield Tool and Die Works");
    SetShortText(r.Address1, "1234 North Main Street");
    SetShortText(r.City, "Springfield");
    SetShortText(r.State, "IL");
    SetShortText(r.Zip, "62701");
    SetShortText(r.Phone1, "(217) 555-0100");
    SetShortText(r.Note1, "Met at the spring trade fair");
    if (i % 2) SetShortText(r.BirthDate, "04/05/1960");
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
  FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fputs("CURRENTFILE=qvl.db\r\nLPT1=out.prn\r\n", ini);
  std::fclose(ini);
}

void Print() {
  HeadlessPresenter& screen = UseHeadlessPresenter();
  NoticeShown = true;
  screen.QueueKeys("1");
  PrintAddressBook();
}

// Every byte of the printout read and written once, in the file layer's buffer size.
void CopyPrintout() { CopyBytes("source.prn", "copy.prn"); }

void Timings() {
  std::printf("%-24s %8s %10s %10s %12s %7s %8s\n", "operation", "records", "bytes", "op ms",
              "baseline ms", "ratio", "target");
  for (int records : {1000, 10000, 100000}) {
    MakeBook(records);
    Print();
    fs::copy_file("out.prn", "source.prn", fs::copy_options::overwrite_existing);
    const int reps = records >= 100000 ? 9 : records >= 10000 ? 21 : 61;
    std::vector<double> ops, bases;
    for (int i = 0; i < reps; ++i) {
      bases.push_back(Ms(CopyPrintout));
      ops.push_back(Ms(Print));
    }
    const double o = Median(ops), b = Median(bases);
    std::printf("%-24s %8d %10lld %10.2f %12.2f %7.2f %8.1f%s\n", "PrintAddressBook", records,
                static_cast<long long>(fs::file_size("out.prn")), o, b, o / b, kTarget,
                o / b <= kTarget ? "" : "  over");
  }
}

// The printout in a process of its own, and a process that does nothing, at each size.
void Peaks(const std::string& self) {
  std::printf("\npeak resident size, kB (one process per run)\n");
  std::printf("%-24s %10s %10s %10s\n", "operation", "1,000", "100,000", "growth");
  MakeBook(1000);
  const long idle_small = PeakKb(self, {"idle"}), small = PeakKb(self, {"print"});
  MakeBook(100000);
  const long idle_large = PeakKb(self, {"idle"}), large = PeakKb(self, {"print"});
  std::printf("%-24s %10ld %10ld %10ld\n", "(process only)", idle_small, idle_large,
              idle_large - idle_small);
  std::printf("%-24s %10ld %10ld %10ld%s\n", "PrintAddressBook", small, large, large - small,
              large - small <= 1024 ? "" : "  over 1 MB");
}

}  // namespace

int main(int argc, char** argv) {
  return BenchMain(argc, argv,
                   {"print_bench WORK_DIR", 1,
                    [](const std::vector<std::string>& args) {
                      if (args.size() != 1) return 2;
                      if (args[0] == "print") Print();
                      return 0;
                    },
                    [](const std::string& self, const std::vector<std::string>&) {
                      Timings();
                      Peaks(self);
                    }});
}

// The address book printout against its baseline in the same run:
//   print_bench WORK_DIR
// - PrintAddressBook to a file (printer 1 set to a file path) on books of 1,000, 10,000 and
//   100,000 records, the book's code page 437 written as stored and as the UTF-8 a print
//   queue gets, each against a plain copy of a file of the same bytes as the printout wrote;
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

// A book whose names and cities hold code page 437 letters, for the UTF-8 mapping to do.
void MakeBook(int records, const char* charset) {
  FILE* f = std::fopen("qvl.db", "wb");
  if (!f) Die("book");
  for (int i = 0; i < records; ++i) {
    ContactRecord r = ClearedRecord();
    char last[16];
    std::snprintf(last, sizeof last, "Name%07d", i);
    SetShortText(r.RecordNo, RecordNumberText(i + 1));
    SetShortText(r.Last, last);
    SetShortText(r.First, "Ren\x82" "e");
    SetShortText(r.Company, "Springfield Tool and Die Works");
    SetShortText(r.Address1, "1234 North Main Street");
    SetShortText(r.City, "K\x94ln-M\x81lheim");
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
  std::fprintf(ini, "CURRENTFILE=qvl.db\r\nLPT1=out.prn\r\nLPT1CHARSET=%s\r\n", charset);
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
    for (const char* charset : {"cp437", "utf-8"}) {
      MakeBook(records, charset);
      Print();
      fs::copy_file("out.prn", "source.prn", fs::copy_options::overwrite_existing);
      const int reps = records >= 100000 ? 15 : records >= 10000 ? 21 : 61;
      std::vector<double> ops, bases;
      for (int i = 0; i < reps; ++i) {
        bases.push_back(Ms(CopyPrintout));
        ops.push_back(Ms(Print));
      }
      const double o = Median(ops), b = Median(bases);
      const std::string operation = std::string("PrintAddressBook ") + charset;
      std::printf("%-24s %8d %10lld %10.2f %12.2f %7.2f %8.1f%s\n", operation.c_str(), records,
                  static_cast<long long>(fs::file_size("out.prn")), o, b, o / b, kTarget,
                  o / b <= kTarget ? "" : "  over");
    }
  }
}

// The printout (in UTF-8) in a process of its own, and a process that does nothing, at each
// size.
void Peaks(const std::string& self) {
  std::printf("\npeak resident size, kB (one process per run)\n");
  std::printf("%-24s %10s %10s %10s\n", "operation", "1,000", "100,000", "growth");
  MakeBook(1000, "utf-8");
  const long idle_small = PeakKb(self, {"idle"}), small = PeakKb(self, {"print"});
  MakeBook(100000, "utf-8");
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

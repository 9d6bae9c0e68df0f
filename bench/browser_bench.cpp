// The record list browser on a list of 100,000 lines, shown by the real terminal presenter on a
// pseudo-terminal:   browser_bench WORK_DIR
// For each key of a script: the list lines read (goal: one per line drawn, none for a key that
// draws nothing new), the cells that changed on the screen, the bytes sent to the terminal
// against those cells (goal: within 1.2x), and the time from the key to the finished output
// against the time of the first full paint of the same screen.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "db/book_state.h"
#include "db/record_browser.h"
#include "db/record_store.h"
#include "platform/headless_presenter.h"
#include "platform/screen_diff.h"
#include "platform/terminal_presenter.h"
#include "screen/bars.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLines = 100000;

void Die(const char* what) {
  std::perror(what);
  std::exit(1);
}

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the browser did up to one screen shown.
struct Report {
  int64_t cells;  // cells that differ from the screen shown before
  int64_t rows;   // rows in which a character differs: lines drawn anew or moved
  int64_t lines;  // list lines read so far
  int64_t us;     // from the key (or the start) to the end of the output
};

// Passes everything to the terminal presenter and reports each screen it shows.
class ReportingPresenter : public Presenter {
 public:
  ReportingPresenter(Presenter* inner, int report_fd) : inner_(inner), fd_(report_fd) {
    std::memset(last_, 0, sizeof last_);
    since_us_ = NowUs();
  }
  void Show(const ScreenView& view) override {
    int64_t cells = 0;
    for (const CellRun& run : ChangedCells(last_, view.cells)) cells += run.length;
    int64_t rows = 0;
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column) {
        const int at = (row * kScreenColumns + column) * 2;
        if (last_[at] != view.cells[at]) {
          ++rows;
          break;
        }
      }
    std::memcpy(last_, view.cells, sizeof last_);
    inner_->Show(view);
    const Report r{cells, rows, ListLinesRead(), NowUs() - since_us_};
    if (write(fd_, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(3);
  }
  void WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) override {
    inner_->WaitKeys(timeout_us, keys);
    since_us_ = NowUs();
  }
  LocalClock Now() override { return inner_->Now(); }
  void Click() override { inner_->Click(); }
  void Bell() override { inner_->Bell(); }
  void Leave(const ScreenView& view, int last_row) override { inner_->Leave(view, last_row); }
  void LeaveForError() override { inner_->LeaveForError(); }

 private:
  Presenter* inner_;
  int fd_;
  uint8_t last_[kScreenBytes];
  int64_t since_us_;
};

void MakeList() {
  FILE* ini = std::fopen("qvl.ini", "wb");
  if (!ini) Die("qvl.ini");
  std::fputs("CURRENTFILE=qvl.db\r\n", ini);
  std::fclose(ini);
  FILE* f = std::fopen("qvl.db", "wb");
  if (!f) Die("qvl.db");
  for (int i = 0; i < kLines; ++i) {
    ContactRecord r = ClearedRecord();
    char last[16], number[8];
    std::snprintf(last, sizeof last, "Name%07d", i);
    std::snprintf(number, sizeof number, "%05d", i % 100000);
    SetShortText(r.RecordNo, number);
    SetShortText(r.Last, last);
    SetShortText(r.First, "Al");
    SetShortText(r.City, "Springfield");
    SetShortText(r.State, "IL");
    std::fwrite(&r, sizeof r, 1, f);
  }
  std::fclose(f);
  UseHeadlessPresenter();
  CurrentBookTitle = kPersonalTitle;
  BuildRecordList(kListFileName);
}

[[noreturn]] void RunBrowser(int report_fd) {
  ReportingPresenter presenter(StartTerminalPresenter(), report_fd);
  SetPresenter(&presenter);
  FillBackground();
  ShowTitleBar("View/Edit Records");
  std::string line;
  int32_t result = 0;
  BrowseRecordList(line, result);
  presenter.Leave(CurrentScreenView(), 0);
  _exit(0);
}

// Everything one key brought: the output the terminal got and the screens reported, until
// both have been quiet for quiet_ms.
struct KeyEffect {
  int64_t bytes = 0;
  int64_t cells = 0;
  int64_t rows = 0;
  int64_t lines = -1;  // read so far, at the last screen
  int64_t us = 0;
  int shows = 0;
  std::string output;
};

KeyEffect Collect(int master, int reports, int quiet_ms) {
  KeyEffect e;
  char buf[65536];
  pollfd p[2] = {{master, POLLIN, 0}, {reports, POLLIN, 0}};
  while (poll(p, 2, quiet_ms) > 0) {
    if (p[0].revents & POLLIN) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      e.bytes += n;
      e.output.append(buf, static_cast<size_t>(n));
    }
    if (p[1].revents & POLLIN) {
      Report r{};
      if (read(reports, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) break;
      e.cells += r.cells;
      e.rows += r.rows;
      e.lines = r.lines;
      e.us += r.us;
      ++e.shows;
    }
    if ((p[0].revents | p[1].revents) & (POLLHUP | POLLERR)) break;
  }
  return e;
}

struct Key {
  const char* name;
  const char* bytes;
  bool scan = false;  // the type-ahead reads lines until one matches
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: browser_bench WORK_DIR\n");
    return 2;
  }
  fs::create_directories(argv[1]);
  fs::current_path(argv[1]);
  MakeList();

  int reports[2];
  if (pipe(reports) != 0) Die("pipe");
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  winsize size{25, 80, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) Die("forkpty");
  if (pid == 0) {
    close(reports[0]);
    RunBrowser(reports[1]);
  }
  close(reports[1]);

  const KeyEffect first = Collect(master, reports[0], 200);
  const int64_t first_bytes = first.bytes;
  std::printf("list of %d lines; first paint of the screen: %lld cells, %lld bytes, %.2f ms, "
              "%lld lines read\n\n",
              kLines, static_cast<long long>(first.cells), static_cast<long long>(first_bytes),
              static_cast<double>(first.us) / 1000, static_cast<long long>(first.lines));
  std::printf("%-16s %5s %5s %6s %6s %10s %10s %8s %9s\n", "key", "reads", "rows", "cells",
              "bytes", "bytes/cell", "B/paint", "ms", "t/paint");

  std::vector<Key> script;
  for (int i = 0; i < 14; ++i) script.push_back({"Down in page", "\x1b[B"});
  for (int i = 0; i < 3; ++i) script.push_back({"Down, scrolls", "\x1b[B"});
  script.push_back({"PgDn", "\x1b[6~"});
  script.push_back({"PgUp", "\x1b[5~"});
  script.push_back({"End", "\x1b[F"});
  script.push_back({"Down at N", "\x1b[B"});
  script.push_back({"Up in page", "\x1b[A"});
  script.push_back({"Home", "\x1b[H"});
  script.push_back({"Home again", "\x1b[H"});
  script.push_back({"Up at 1", "\x1b[A"});
  script.push_back({"Left (no key)", "\x1b[D"});
  script.push_back({"N (stays)", "N", true});
  script.push_back({"a (stays)", "a", true});

  int64_t lines = first.lines;
  double worst_move = 0, worst_time = 0;
  bool reads_ok = true;
  for (const Key& key : script) {
    if (write(master, key.bytes, std::strlen(key.bytes)) < 0) Die("key");
    const KeyEffect r = Collect(master, reports[0], 30);
    const int64_t read_now = r.lines < 0 ? 0 : r.lines - lines;
    if (r.lines >= 0) lines = r.lines;
    const double per_cell =
        r.cells ? static_cast<double>(r.bytes) / static_cast<double>(r.cells) : 0;
    const double bytes_vs = static_cast<double>(r.bytes) / static_cast<double>(first.bytes);
    const double time_vs = static_cast<double>(r.us) / static_cast<double>(first.us);
    // Every line read is drawn in a row of its own; the type-ahead reads until it matches.
    if (!key.scan && read_now > r.rows) reads_ok = false;
    if (r.rows == 0 && per_cell > worst_move) worst_move = per_cell;
    if (time_vs > worst_time) worst_time = time_vs;
    std::printf("%-16s %5lld %5lld %6lld %6lld %10.2f %10.3f %8.3f %9.3f\n", key.name,
                static_cast<long long>(read_now), static_cast<long long>(r.rows),
                static_cast<long long>(r.cells), static_cast<long long>(r.bytes), per_cell,
                bytes_vs, static_cast<double>(r.us) / 1000, time_vs);
  }
  if (write(master, "\x1b", 1) < 0) Die("esc");
  Collect(master, reports[0], 200);
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("\nhighlight moves (no row redrawn): worst %.2f bytes per changed cell (goal 1.2)%s\n",
              worst_move, worst_move <= 1.2 ? "" : "  over");
  std::printf("lines read per key: %s\n",
              reads_ok ? "never more than the rows drawn" : "more than the rows drawn  over");
  std::printf("slowest key against the first paint: %.2f\n", worst_time);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

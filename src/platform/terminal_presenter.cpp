#include "platform/terminal_presenter.h"

#include <curses.h>
#include <term.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/left_rows.h"
#include "platform/run_time_error.h"
#include "platform/screen_diff.h"
#include "platform/terminal_colour.h"
#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_type.h"

namespace {
constexpr char kTooSmall[] = "Please make the terminal at least 80 columns by 25 rows";
// So that Ctrl+Enter is told from Enter: xterm's modifyOtherKeys, then the kitty keyboard
// protocol's "disambiguate" flags pushed on its stack, sent only to the terminal types that
// take them; switching off goes in the reverse order.
constexpr char kModifiedKeysOn[] = "\x1b[>4;1m\x1b[>1u";
constexpr char kModifiedKeysOff[] = "\x1b[<u\x1b[>4;0m";

// A terminfo string, or empty where the terminal has none.
std::string Capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  // Padding ($<5>) is for ncurses' own output; the signal path writes the bytes as they are.
  std::string out;
  for (size_t i = 0; s[i] != 0; ++i) {
    if (s[i] == '$' && s[i + 1] == '<') {
      const char* end = std::strchr(s + i, '>');
      if (end != nullptr) {
        i = static_cast<size_t>(end - s);
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

void WriteOut(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void RestoreAtExit() { RestoreTerminalNow(); }

class TerminalPresenter : public Presenter {
 public:
  bool Start();
  void Show(const ScreenView& view) override;
  void WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) override;
  LocalClock Now() override;
  // The terminal's only sound is the bell, far too loud for a key click: a click stays silent.
  void Click() override {}
  void Bell() override {
    if (active_) beep();
  }
  void Leave(const ScreenView& view, int last_row) override;
  void LeaveForError() override { Restore(); }

 private:
  void Paint();
  void PaintCells(const std::vector<CellRun>& runs);
  void SetUpColours();
  void HandleResize();
  void UpdateRestoreBytes();
  void DecodePending(std::deque<uint8_t>& keys, int64_t now);
  void TakeInput();
  void Restore();

  bool active_ = false;
  ColourDepth depth_ = ColourDepth::kNone;
  ColourDepth leave_depth_ = ColourDepth::kNone;
  bool modified_keys_ = false;
  int resize_fd_ = -1;

  // The last view the system asked to show.
  std::array<uint8_t, kScreenBytes> view_cells_{};
  int cursor_column_ = 1, cursor_row_ = 1;
  bool cursor_hidden_ = false;
  Rgb colours_[16] = {};
  bool have_view_ = false;

  // What the terminal shows.
  std::array<uint8_t, kScreenBytes> shown_{};
  bool shown_valid_ = false;
  Rgb shown_colours_[16] = {};
  bool colours_set_ = false;
  bool pair0_default_ = false;  // pair 0 is the terminal's own colours, not white on black
  bool too_small_ = false;
  attr_t cell_attrs_[256] = {};
  short cell_pairs_[256] = {};

  // Input bytes not yet a whole key, and when each of them came.
  std::string pending_;
  std::vector<int64_t> arrived_;
};

bool TerminalPresenter::Start() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "qvl: needs a terminal\n");
    return false;
  }
  // Only the character type: the system formats its own numbers. Glyphs go out as UTF-8,
  // so a locale without it falls back to C.UTF-8.
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

  // The type is looked at before ncurses takes the terminal, which already sends to it: one
  // that cannot place the cursor (dumb, a printing terminal) is refused as an unknown one is.
  const char* term = std::getenv("TERM");
  auto refuse = [term](const char* why) {
    std::fprintf(stderr, "qvl: cannot use the terminal type \"%s\"%s\n",
                 PrintableText(term ? term : "").c_str(), why);
    return false;
  };
  int setup_error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setup_error) != OK) return refuse("");
  const bool addressable = !Capability("cup").empty() && tigetflag("hc") <= 0;
  del_curterm(cur_term);
  if (!addressable) return refuse(": it cannot place the cursor");

  SaveTerminalModes(STDOUT_FILENO);
  if (newterm(nullptr, stdout, stdin) == nullptr) return refuse("");
  active_ = true;
  std::atexit(RestoreAtExit);
  raw();
  nonl();
  noecho();
  keypad(stdscr, FALSE);  // keys are decoded here, from the bytes, without ncurses' delays
  typeahead(-1);          // a refresh always completes, keys waiting or not
  if (!StartTerminalInput(STDIN_FILENO)) {
    const int error = errno;
    Restore();
    std::fprintf(stderr, "qvl: cannot read the keyboard: %s\n", std::strerror(error));
    return false;
  }

  if (has_colors() && start_color() == OK) {
    const std::string restore = Capability("oc");
    depth_ = ChooseColourDepth(COLORS, can_change_color(), !restore.empty());
  }
  leave_depth_ = depth_;
  const char* colour_term = std::getenv("COLORTERM");
  const bool truecolour = colour_term != nullptr && (std::strcmp(colour_term, "truecolor") == 0 ||
                                                     std::strcmp(colour_term, "24bit") == 0);
  if (depth_ == ColourDepth::kRedefinable)
    leave_depth_ = truecolour ? ColourDepth::kDirect : ColourDepth::kIndexed256;
  if (depth_ == ColourDepth::kIndexed256 && truecolour) leave_depth_ = ColourDepth::kDirect;

  modified_keys_ = term != nullptr && TakesKeyReportingSwitches(term);
  resize_fd_ = InstallTerminalSignals();
  UpdateRestoreBytes();
  if (modified_keys_) {
    std::fflush(stdout);
    WriteOut(kModifiedKeysOn);
  }
  return true;
}

// What the signal path writes: the reverse of what was switched on.
void TerminalPresenter::UpdateRestoreBytes() {
  std::string bytes;
  if (modified_keys_) bytes += kModifiedKeysOff;
  if (depth_ == ColourDepth::kRedefinable) bytes += Capability("oc");
  bytes += Capability("sgr0");
  const std::string move = Capability("cup");
  if (!move.empty()) {
    const char* to_bottom = tiparm(move.c_str(), LINES - 1, 0);
    if (to_bottom != nullptr) bytes += to_bottom;
  }
  bytes += Capability("cnorm");
  bytes += Capability("rmcup");
  SetTerminalRestoreBytes(bytes);
}

void TerminalPresenter::SetUpColours() {
  std::copy(std::begin(colours_), std::end(colours_), std::begin(shown_colours_));
  colours_set_ = true;
  if (depth_ == ColourDepth::kRedefinable) {
    for (int i = 0; i < 16; ++i) {
      auto scale = [](uint8_t level) { return static_cast<short>(level * 1000 / 63); };
      init_color(static_cast<short>(16 + i), scale(colours_[i].r), scale(colours_[i].g),
                 scale(colours_[i].b));
    }
  }
  // Each attribute as bold, reverse and blink, and as the terminal colours it is shown in.
  std::array<std::pair<int, int>, 256> colour_of{};
  std::vector<std::pair<int, int>> combinations;
  for (int a = 0; a < 256; ++a) {
    const int fg = a & 15, bg = (a >> 4) & 7;
    attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
    if (depth_ == ColourDepth::kNone) {
      const auto light = [](Rgb c) { return 3 * c.r + 6 * c.g + c.b; };
      if (light(colours_[bg]) > light(colours_[fg])) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
    } else {
      const TerminalColour f = ForegroundColour(colours_[fg], fg, depth_);
      if (f.bold) attrs |= A_BOLD;
      colour_of[a] = {f.index, BackgroundColour(colours_[bg], bg, depth_)};
      if (std::find(combinations.begin(), combinations.end(), colour_of[a]) == combinations.end())
        combinations.push_back(colour_of[a]);
    }
    cell_attrs_[a] = attrs;
    cell_pairs_[a] = 0;
  }
  // ncurses ends every refresh by going back to pair 0 without attributes. With pair 0 white on
  // black that is orig_pair, the attribute reset and both colours again; with pair 0 the
  // terminal's own colours the colours are left out, 10 bytes a refresh fewer on xterm. Pair 0
  // then shows none of our attributes, so it takes a pair to spare: where the terminal has just
  // enough pairs for every combination, pair 0 stays white on black and serves attribute 0x07.
  const bool default_pair0 = depth_ != ColourDepth::kNone &&
                             static_cast<int>(combinations.size()) < COLOR_PAIRS &&
                             assume_default_colors(-1, -1) == OK;
  if (!default_pair0 && pair0_default_) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  pair0_default_ = default_pair0;
  // One pair for each combination in use; no colour number is -1.
  std::vector<std::pair<int, int>> pairs = {
      default_pair0 ? std::pair<int, int>{-1, -1} : std::pair<int, int>{COLOR_WHITE, COLOR_BLACK}};
  for (int a = 0; a < 256 && depth_ != ColourDepth::kNone; ++a) {
    auto found = std::find(pairs.begin(), pairs.end(), colour_of[a]);
    if (found == pairs.end() && static_cast<int>(pairs.size()) < COLOR_PAIRS) {
      init_extended_pair(static_cast<int>(pairs.size()), colour_of[a].first, colour_of[a].second);
      found = pairs.insert(pairs.end(), colour_of[a]);
    }
    if (found != pairs.end()) cell_pairs_[a] = static_cast<short>(found - pairs.begin());
  }
  // Cells whose pair now means other colours must go out again, all of them.
  clearok(curscr, TRUE);
  shown_valid_ = false;
}

void TerminalPresenter::HandleResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  clear();
  shown_valid_ = false;
  too_small_ = false;
  UpdateRestoreBytes();
}

void TerminalPresenter::PaintCells(const std::vector<CellRun>& runs) {
  cchar_t cells[kScreenColumns];
  for (const CellRun& run : runs) {
    for (int i = 0; i < run.length; ++i) {
      const int at = (run.row * kScreenColumns + run.column + i) * 2;
      const uint8_t attribute = view_cells_[at + 1];
      const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437Glyph(view_cells_[at])), 0};
      setcchar(&cells[i], glyph, cell_attrs_[attribute], cell_pairs_[attribute], nullptr);
    }
    // Neither moves the cursor nor wraps, so the bottom right cell is safe to write.
    mvadd_wchnstr(run.row, run.column, cells, run.length);
  }
}

void TerminalPresenter::Paint() {
  if (TakeTerminalResize()) HandleResize();
  if (LINES < kScreenRows || COLS < kScreenColumns) {
    if (!too_small_) {
      too_small_ = true;
      shown_valid_ = false;
      erase();
      attrset(A_NORMAL);
      mvaddnstr(0, 0, kTooSmall, std::min(COLS, static_cast<int>(sizeof kTooSmall) - 1));
      curs_set(0);
      refresh();
    }
    return;
  }
  if (!colours_set_ || !std::equal(std::begin(colours_), std::end(colours_),
                                   std::begin(shown_colours_)))
    SetUpColours();
  if (shown_valid_) {
    PaintCells(ChangedCells(shown_.data(), view_cells_.data()));
  } else {
    std::vector<CellRun> all;
    for (int row = 0; row < kScreenRows; ++row) all.push_back({row, 0, kScreenColumns});
    PaintCells(all);
  }
  shown_ = view_cells_;
  shown_valid_ = true;
  if (cursor_hidden_) {
    curs_set(0);
  } else {
    curs_set(1);
    move(std::clamp(cursor_row_, 1, kScreenRows) - 1,
         std::clamp(cursor_column_, 1, kScreenColumns) - 1);
  }
  refresh();
}

void TerminalPresenter::Show(const ScreenView& view) {
  if (!active_) return;
  // Nothing changed since the last paint: an idle wake-up costs no refresh (and none of
  // ncurses' signal juggling around it). A resize still comes through the key wait's poll.
  if (have_view_ && shown_valid_ && !too_small_ && resize_fd_ >= 0 && view.cursor_column == cursor_column_ &&
      view.cursor_row == cursor_row_ && view.cursor_hidden == cursor_hidden_ &&
      std::equal(view.cells, view.cells + kScreenBytes, shown_.begin()) &&
      std::equal(std::begin(view.colours), std::end(view.colours), std::begin(shown_colours_)))
    return;
  std::copy(view.cells, view.cells + kScreenBytes, view_cells_.begin());
  cursor_column_ = view.cursor_column;
  cursor_row_ = view.cursor_row;
  cursor_hidden_ = view.cursor_hidden;
  std::copy(std::begin(view.colours), std::end(view.colours), std::begin(colours_));
  have_view_ = true;
  Paint();
}

void TerminalPresenter::DecodePending(std::deque<uint8_t>& keys, int64_t now) {
  size_t at = 0;
  while (at < pending_.size()) {
    const DecodedKey key =
        DecodeKeyAt(std::string_view(pending_).substr(at), std::span(arrived_).subspan(at), now);
    if (key.kind == DecodedKey::kNeedMore) break;
    if (key.kind == DecodedKey::kKey) keys.insert(keys.end(), key.bios, key.bios + key.bios_count);
    if (key.dropped_character) Click();
    at += static_cast<size_t>(std::max(key.used, 1));
  }
  pending_.erase(0, at);
  arrived_.erase(arrived_.begin(), arrived_.begin() + static_cast<std::ptrdiff_t>(at));
}

void TerminalPresenter::TakeInput() {
  // The terminal is gone: end as a hang-up ends us.
  if (!TakeTerminalInput(pending_, arrived_)) raise(SIGHUP);
}

void TerminalPresenter::WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) {
  if (!active_) return;
  const size_t had = keys.size();
  const int64_t deadline = timeout_us < 0 ? -1 : MonotonicMicros() + timeout_us;
  for (bool polled = false;; polled = true) {
    const int64_t now = MonotonicMicros();
    DecodePending(keys, now);
    // While the terminal is too small for the screen, the request to enlarge it is all the
    // user sees: keys would act on a screen nobody can see, so they go nowhere.
    if (too_small_ || LINES < kScreenRows || COLS < kScreenColumns)
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(had), keys.end());
    if (keys.size() > had) return;
    if (polled && deadline >= 0 && now >= deadline) return;

    int64_t wait = deadline < 0 ? -1 : std::max<int64_t>(0, deadline - now);
    if (!pending_.empty()) {  // the rest of a sequence, or a lone Esc once the delay is out
      const int64_t esc_left = std::max<int64_t>(0, arrived_.back() + kEscDelayMicros - now);
      if (wait < 0 || esc_left < wait) wait = esc_left;
    }
    pollfd fds[2] = {{TerminalInputReadyFd(), POLLIN, 0}, {resize_fd_, POLLIN, 0}};
    timespec limit{static_cast<time_t>(wait / 1'000'000), static_cast<long>(wait % 1'000'000) * 1000};
    const int ready = ppoll(fds, resize_fd_ >= 0 ? 2 : 1, wait < 0 ? nullptr : &limit, nullptr);
    if (ready <= 0) continue;
    if (resize_fd_ >= 0 && (fds[1].revents & POLLIN) && TakeTerminalResize()) {
      HandleResize();
      if (have_view_) Paint();
    }
    if (fds[0].revents & POLLIN) TakeInput();
  }
}

LocalClock TerminalPresenter::Now() { return SystemLocalClock(); }

// Undoes, in reverse order, what Start switched on.
void TerminalPresenter::Restore() {
  if (!active_) return;
  active_ = false;
  HoldTerminatingSignals();
  StopTerminalInput();
  std::fflush(stdout);
  if (modified_keys_) WriteOut(kModifiedKeysOff);
  // endwin gives redefined colours back (orig_colors), leaves the alternate screen and sets
  // the shell's modes again.
  endwin();
  std::fflush(stdout);
  ReleaseTerminalSignals();
}

void TerminalPresenter::Leave(const ScreenView& view, int last_row) {
  Restore();
  const std::string text = LeftRowsText(view, last_row, leave_depth_);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
}  // namespace

Presenter* StartTerminalPresenter() {
  static TerminalPresenter presenter;
  if (!presenter.Start()) std::exit(1);
  return &presenter;
}

/*
 * Runs the keyboard, clock and screen in memory, so that a wait takes no real time. Queued key
 * bytes sit in ready_ or, with a due time, in timed_; Deliver moves the due ones into the caller's
 * queue, and WaitKeys pushes the virtual clock on to the next due time or the end of the wait.
 * When nothing is left to arrive, WaitKeys calls on_idle and at last supplies Esc.
 * UseHeadlessPresenter must run before the screen and keyboard code is used, since it installs the
 * presenter and resets both.
 */
#include "platform/headless_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace {
constexpr int64_t kMicrosPerDay = 86'400'000'000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  // Years run from March, so January and February belong to the year before and the leap day comes
  // last. 2026-07-03 gives era 5, yoe 26, doy 124 and doe 9620, hence day 20637.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates toward zero, so a negative z is first lowered by 146096 to round down and
  // keep doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Owns the current presenter; a reference from an earlier UseHeadlessPresenter call dangles once
// the next call replaces it.
std::unique_ptr<HeadlessPresenter> installed;
}  // namespace

HeadlessPresenter::HeadlessPresenter() { SetClock(2026, 7, 3, 9, 5, 0); }

void HeadlessPresenter::QueueKeys(std::string_view bytes) { ready_.append(bytes); }

void HeadlessPresenter::QueueKeysAfter(int64_t delay_us, std::string_view bytes) {
  timed_.push_back({now_us_ + delay_us, std::string(bytes)});
  // Deliver looks only at the front, so the list stays in due order; stable sorting keeps entries
  // due at the same moment in the order they were queued.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const Timed& a, const Timed& b) { return a.at < b.at; });
}

bool HeadlessPresenter::KeysPending() const { return !ready_.empty() || !timed_.empty(); }

void HeadlessPresenter::SetClock(int year, int month, int day, int hour, int minute, int second,
                                 int micros) {
  now_us_ = DaysFromCivil(year, month, day) * kMicrosPerDay +
            ((hour * 60LL + minute) * 60 + second) * 1'000'000 + micros;
  // A clock jump made here does not count as idle time, whereas one made by AdvanceClock does.
  idle_since_us_ = now_us_;
}

void HeadlessPresenter::AdvanceClock(int64_t micros) { now_us_ += micros; }

LocalClock HeadlessPresenter::Now() {
  int64_t days = now_us_ / kMicrosPerDay;
  LocalClock c{};
  CivilFromDays(days, c.year, c.month, c.day);
  // The remainder lies between -6 and 6, so adding 11 keeps it positive; day 0 gives 4, with
  // Sunday as 0.
  c.weekday = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
  c.micros_since_midnight = now_us_ - days * kMicrosPerDay;
  return c;
}

void HeadlessPresenter::Show(const ScreenView&) { ++shows; }

void HeadlessPresenter::Deliver(std::deque<uint8_t>& keys) {
  while (!timed_.empty() && timed_.front().at <= now_us_) {
    ready_.append(timed_.front().bytes);
    timed_.erase(timed_.begin());
  }
  // Leaving early keeps idle_since_us_ as it was, so empty polls do not put off the idle limit.
  if (ready_.empty()) return;
  keys.insert(keys.end(), ready_.begin(), ready_.end());
  ready_.clear();
  idle_since_us_ = now_us_;
}

void HeadlessPresenter::WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) {
  Deliver(keys);
  // A zero timeout is a poll and leaves the clock alone.
  if (!keys.empty() || timeout_us == 0) return;
  if (!timed_.empty()) {
    // Time passes until the wait ends or the next key arrives, whichever is first.
    int64_t until = timed_.front().at;
    // A negative timeout has no limit, so the clock then jumps straight to the next key.
    if (timeout_us > 0) until = std::min(until, now_us_ + timeout_us);
    now_us_ = std::max(now_us_, until);
    Deliver(keys);
    return;
  }
  if (timeout_us > 0) {
    now_us_ += timeout_us;
    // Short waits add up across calls: with the default limit they return empty until 60 virtual
    // seconds have passed without a key.
    if (now_us_ - idle_since_us_ < idle_limit_us) return;
  }
  // Nothing more will come on its own: ask the test, or give Esc so that loops end.
  if (on_idle) on_idle();
  Deliver(keys);
  if (!keys.empty()) return;
  // Counts over the presenter's whole life, so a loop that ignores Esc ends the test instead of
  // hanging it.
  if (++starved > 10000) {
    std::fprintf(stderr, "headless presenter: the system keeps waiting for keys\n");
    std::abort();
  }
  keys.push_back(27);
  idle_since_us_ = now_us_;
}

void HeadlessPresenter::Leave(const ScreenView& view, int last_row) {
  left = true;
  left_rows = last_row;
  left_text.clear();
  for (int row = 1; row <= last_row; ++row) {
    std::string text;
    for (int col = 0; col < kScreenColumns; ++col)
      text += static_cast<char>(view.cells[((row - 1) * kScreenColumns + col) * 2]);
    // On an all-blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    left_text.push_back(text);
    // On stdout as well, so that a test running the program in a child can read it.
    std::printf("%s\n", text.c_str());
  }
}

HeadlessPresenter& UseHeadlessPresenter() {
  installed = std::make_unique<HeadlessPresenter>();
  SetPresenter(installed.get());
  ResetTextScreenForTest();
  ResetKeyboardForTest();
  return *installed;
}

std::string ScreenTextAt(int column, int row, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(*ScreenCell(column + i, row));
  return text;
}

std::string ScreenRowText(int row) { return ScreenTextAt(1, row, kScreenColumns); }

uint8_t ScreenCharAt(int column, int row) {
  return ScreenCell(column, row)[0];
}

uint8_t ScreenAttributeAt(int column, int row) {
  return ScreenCell(column, row)[1];
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line = ScreenRowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    if (row < kScreenRows) text += '\n';
  }
  return text;
}

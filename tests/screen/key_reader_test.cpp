#include "screen/key_reader.h"

#include <functional>
#include <vector>

#include "platform/clock.h"
#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

// The headless presenter with a look at every screen the system shows before it waits.
class WatchedPresenter : public HeadlessPresenter {
 public:
  std::function<void()> on_show;
  void Show(const ScreenView& view) override {
    HeadlessPresenter::Show(view);
    if (on_show) on_show();
  }
};

class KeyReaderTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    SetPresenter(&watched);
    screen = &watched;
    // 0.2 s into the minute, so the tick-based time of day reads 9:05 and not 9:04:59.
    watched.SetClock(2026, 7, 3, 9, 5, 0, 200'000);
    FillBackground();
    ShowTitleBar("Quorvel");
  }
  void TearDown() override {
    SetPresenter(nullptr);
    QvlTest::TearDown();
  }
  static bool NoticeVisible() { return ScreenAttributeAt(47, 15) == 0x47; }
  WatchedPresenter watched;
};

TEST_F(KeyReaderTest, KeyCodes) {
  NoticeShown = true;
  const std::pair<std::string, uint16_t> cases[] = {
      {"\x1b", KeyEsc},   {"a", 0xFF61},          {std::string("\0;", 2), KeyF1},
      {std::string("\0H", 2), KeyUp}, {"H", 0xFF48}, {"\r", KeyEnter},
      {"\n", KeyCtrlEnter}, {"\x1a", KeyCtrlZ},  {std::string("\0\x0f", 2), KeyShiftTab},
      {std::string("\0S", 2), KeyDel}, {"\xE9", 0xFFE9},
  };
  for (const auto& [bytes, code] : cases) {
    screen->QueueKeys(bytes);
    EXPECT_EQ(ReadKeyCode(), code) << static_cast<int>(static_cast<uint8_t>(bytes.back()));
  }
}

TEST_F(KeyReaderTest, NoticeLasts49TicksOrEndsAfterTheTickOfAKey) {
  struct Case {
    int64_t key_after_us;  // -1: no key until one is asked for
    int64_t gone_at_tick;
  };
  // From 9:05:00.2 a key 1 s later comes in tick 18; the notice goes as tick 19 begins.
  for (const Case& c : {Case{-1, 49}, Case{0, 1}, Case{1'000'000, 19}, Case{10'000'000, 49}}) {
    ResetSystemForTest();
    watched.SetClock(2026, 7, 3, 9, 5, 0, 200'000);
    FillBackground();
    const std::string before = ScreenSnapshot();
    const int64_t t0 = BiosTicks();
    int64_t first_seen = -1, last_seen = -1, gone = -1;
    int shows = 0;
    std::string notice;
    watched.on_show = [&] {
      ++shows;
      const int64_t tick = BiosTicks() - t0;
      if (NoticeVisible()) {
        if (first_seen < 0) notice = ScreenTextAt(47, 17, 30) + ScreenTextAt(47, 18, 30);
        if (first_seen < 0) first_seen = tick;
        last_seen = tick;
      } else if (gone < 0) {
        gone = tick;
      }
    };
    if (c.key_after_us >= 0) watched.QueueKeysAfter(c.key_after_us, "k");
    watched.on_idle = [&] { watched.QueueKeys("k"); };

    EXPECT_EQ(ReadKeyCode(), 0xFF6B) << c.key_after_us;
    // With the key already waiting nothing is shown after the notice: it went just now.
    if (gone < 0) gone = BiosTicks() - t0;
    EXPECT_EQ(ScreenSnapshot(), before);
    EXPECT_EQ(first_seen, 0) << c.key_after_us;
    EXPECT_LT(last_seen, c.gone_at_tick) << c.key_after_us;
    EXPECT_EQ(gone, c.gone_at_tick) << c.key_after_us;
    // The notice sleeps to its end, or to the key and the end of its tick: no wake-up a tick.
    EXPECT_LE(shows, 6) << c.key_after_us;
    EXPECT_TRUE(NoticeShown);
    EXPECT_EQ(SavedScreenCount(), 0);
    // Two lines of at most 28 characters inside the 30 columns.
    EXPECT_EQ(notice[0], ' ');
    EXPECT_NE(notice.substr(1, 28), std::string(28, ' '));
    EXPECT_EQ(notice.substr(29, 2), "  ");
    EXPECT_NE(notice.substr(31, 28), std::string(28, ' '));
    EXPECT_EQ(notice[59], ' ');
    watched.on_show = nullptr;
    watched.on_idle = nullptr;
  }
}

TEST_F(KeyReaderTest, NoticeComesOnlyOnceAndKeepsTheCallersAttribute) {
  CurrentAttribute = 0x1E;
  watched.QueueKeys("a");
  EXPECT_EQ(ReadKeyCode(), 0xFF61);
  EXPECT_EQ(CurrentAttribute, 0x1E);

  bool seen = false;
  watched.on_show = [&] { seen = seen || NoticeVisible(); };
  const int64_t t0 = BiosTicks();
  watched.QueueKeys("b");
  EXPECT_EQ(ReadKeyCode(), 0xFF62);
  EXPECT_FALSE(seen);
  EXPECT_EQ(BiosTicks(), t0);
}

TEST_F(KeyReaderTest, WaitTicksCountsTicksWhateverTheKeys) {
  struct Case {
    int n;
    std::string key_now;
    int64_t key_after_us;
  };
  for (const Case& c : {Case{1, "", -1}, Case{49, "", -1}, Case{3, "k", -1}, Case{5, "", 60'000},
                        Case{2, "k", 20'000}}) {
    if (!c.key_now.empty()) watched.QueueKeys(c.key_now);
    if (c.key_after_us >= 0) watched.QueueKeysAfter(c.key_after_us, "k");
    const int64_t t0 = BiosTicks();
    WaitTicks(c.n);
    EXPECT_EQ(BiosTicks() - t0, c.n) << c.n;
    // Keys that came meanwhile are still waiting, in order.
    while (KeyWaiting()) EXPECT_EQ(ReadKeyByte(), 'k');
  }
}

TEST(ClockText, Table) {
  struct Case {
    int month, day, hour, minute, micros;
    std::string text;
  };
  const Case cases[] = {
      {7, 3, 9, 5, 800'000, "7/3   9:05 am"},
      {7, 3, 9, 5, 200'000, "7/3   9 05 am"},  // the colon's off half of the second
      {12, 31, 23, 59, 800'000, "12/31  11:59 pm"},
      {1, 1, 0, 0, 800'000, "1/1  12:00 am"},
      {6, 15, 12, 0, 800'000, "6/15  12:00 pm"},
      {10, 9, 13, 7, 800'000, "10/9   1:07 pm"},
      {2, 28, 11, 59, 800'000, "2/28  11:59 am"},
  };
  HeadlessPresenter& presenter = UseHeadlessPresenter();
  for (const Case& c : cases) {
    presenter.SetClock(2026, c.month, c.day, c.hour, c.minute, 0, c.micros);
    EXPECT_EQ(ClockText(), c.text);
  }
}

TEST_F(KeyReaderTest, ClockRunsInTheTitleBarInTheAttributeFoundThere) {
  NoticeShown = true;
  ClockEnabled = true;
  VideoBuffer()[(63 - 1) * 2 + 1] = 0x3E;
  CurrentAttribute = 0x12;
  watched.QueueKeysAfter(500'000, "x");
  EXPECT_EQ(ReadKeyCode(), 0xFF78);
  EXPECT_EQ(ScreenTextAt(63, 1, 18), "\xB3 7/3   9:05 am   ");
  for (int column = 63; column <= 77; ++column) EXPECT_EQ(ScreenAttributeAt(column, 1), 0x3E);
  EXPECT_EQ(CurrentAttribute, 0x12);
}

TEST_F(KeyReaderTest, ClockIsRedrawnOnlyWhenItsTextChanges) {
  NoticeShown = true;
  ClockEnabled = true;
  // Between two shows, a redraw replaces the mark left in the clock's first cell.
  int shows = 0;
  std::vector<std::string> drawn;
  watched.on_show = [&] {
    ++shows;
    if (ScreenCharAt(63, 1) == 179) drawn.push_back(ScreenTextAt(65, 1, 15));
    VideoBuffer()[(63 - 1) * 2] = '#';
  };
  watched.QueueKeysAfter(3'000'000, "x");
  ReadKeyCode();
  if (ScreenCharAt(63, 1) == 179) drawn.push_back(ScreenTextAt(65, 1, 15));
  // Three seconds from 9:05:00.2: the first text and six turns of the colon.
  ASSERT_EQ(drawn.size(), 7u);
  for (size_t i = 1; i < drawn.size(); ++i) EXPECT_NE(drawn[i], drawn[i - 1]);
  // Woken to draw, not every tick (54 in three seconds) to find the text the same.
  EXPECT_LE(shows, 2 * static_cast<int>(drawn.size()) + 2);
}

// The sleeping clock against a reference read at every tick: across a minute and an hour, at
// noon and at midnight, each change is on the screen from the tick it happens, never later.
TEST_F(KeyReaderTest, SleepingClockShowsEachTextFromItsTick) {
  struct Case {
    int month, day, hour, minute, second;
  };
  for (const Case& c : {Case{7, 3, 10, 59, 58}, Case{7, 3, 11, 59, 58}, Case{12, 31, 23, 59, 58}}) {
    ResetSystemForTest();
    SetPresenter(&watched);
    NoticeShown = true;
    ClockEnabled = true;
    FillBackground();
    ShowTitleBar("Quorvel");
    watched.SetClock(2026, c.month, c.day, c.hour, c.minute, c.second);
    const int64_t t0 = BiosTicks();
    constexpr int kTicks = 80;  // about four seconds
    std::vector<std::string> reference;
    for (int t = 0; t <= kTicks; ++t) {
      reference.push_back(ClockText());
      watched.AdvanceClock(MicrosToNextTick());
    }
    watched.SetClock(2026, c.month, c.day, c.hour, c.minute, c.second);
    std::vector<bool> shown(kTicks + 1, false);
    watched.on_show = [&] {
      const int64_t t = (BiosTicks() - t0 + kTicksPerDay) % kTicksPerDay;
      if (t > kTicks) return;
      shown[t] = true;
      EXPECT_EQ(ScreenTextAt(65, 1, static_cast<int>(reference[t].size())), reference[t]) << c.hour << " +" << t;
    };
    watched.QueueKeysAfter(MicrosToTicksAhead(kTicks), "x");
    ReadKeyCode();
    for (int t = 1; t <= kTicks; ++t) {
      if (reference[t] != reference[t - 1]) {
        EXPECT_TRUE(shown[t]) << c.hour << " +" << t;
      }
    }
    watched.on_show = nullptr;
  }
}

TEST_F(KeyReaderTest, ShorterNewDateLeavesTheOldTail) {
  NoticeShown = true;
  ClockEnabled = true;
  watched.SetClock(2026, 12, 31, 23, 59, 59, 900'000);
  watched.QueueKeysAfter(300'000, "x");
  ReadKeyCode();
  EXPECT_EQ(ScreenTextAt(63, 1, 17), "\xB3 1/1  12 00 ampm");
}

TEST_F(KeyReaderTest, NoClockOutsideTheMenu) {
  NoticeShown = true;
  const std::string row = ScreenRowText(1);
  watched.QueueKeysAfter(2'000'000, "x");
  ReadKeyCode();
  EXPECT_EQ(ScreenRowText(1), row);
}

}  // namespace

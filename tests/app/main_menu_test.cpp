/*
 * Drives the main menu from scripted keys and checks what it paints and which commands it runs.
 * SetUp gives each test fresh book and menu state and a settings file naming three books. The
 * screen's idle callback is where most tests look: it fires while the menu waits for a key, reads
 * text or attributes as they stand, and then queues the next key. Esc ends the menu, so every
 * script has to finish with it for MainMenu to return.
 */
#include "app/main_menu.h"

#include <cstring>
#include <string>
#include <vector>

#include "db/book_state.h"
#include "app/book_switch.h"
#include "config/ini_file.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"

namespace {

class MainMenuTest : public QvlTest {
 protected:
  // The current book, its title, the attached commands and NoticeShown live outside the fixture,
  // so they are set anew before each test. The settings file must stand before a test calls
  // SwitchBook, which takes the book names from it.
  void SetUp() override {
    QvlTest::SetUp();
    ResetBookStateForTest();
    ResetMainMenuForTest();
    WriteFile("qvl.ini",
              "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n");
    CurrentBookFile = "qvl.db";
    // With the notice counted as already shown, the menu goes straight to its choices. Only the
    // last test sets this back to false.
    NoticeShown = true;
    screen->idle_limit_us = 2'000'000;
  }
  // Runs the menu with one key given each time it waits; the screen of each wait is kept.
  void RunMenu(const std::string& keys) {
    size_t next = 0;
    // The callback outlives this statement, so it holds its own copies of the keys and of the
    // position; mutable lets that position advance from wait to wait. The screen is kept before
    // the key is queued, so waits[0] shows the menu before any key has acted.
    screen->on_idle = [this, keys, next]() mutable {
      waits.push_back(ScreenText());
      if (next < keys.size()) screen->QueueKeys(std::string(1, keys[next++]));
    };
    MainMenu();
  }
  std::vector<std::string> waits;
};

TEST_F(MainMenuTest, MainScreenWhileWaiting) {
  RunMenu("\x1b");
  ASSERT_EQ(waits.size(), 1u);
  const std::string& s = waits[0];
  std::vector<std::string> rows;
  // The <= lets the text after the last line end count as a row even when it is empty: "a\n" gives
  // "a" and "". A 25-row screen therefore needs 24 line ends.
  for (size_t start = 0; start <= s.size();) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    rows.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(rows.size(), 25u);
  // Title bar, count and clock.
  EXPECT_EQ(rows[0].substr(0, 15), " 0000 Records \xb3");
  EXPECT_EQ(rows[0].substr(29, 21), "Quorvel - Version 1.0");
  // The colon blinks: either form may be showing.
  EXPECT_EQ(rows[0].substr(62, 9), "\xb3 7/3   9");
  EXPECT_EQ(rows[0].substr(72), "05 am");
  // Menu items on the odd rows from column 8, separators on rows 12 and 20 from column 5.
  const char* items[] = {"Enter New Names",         "View and Edit Names",
                         "Delete a Name",           "Search for Names",
                         "Look Up Area and Zip Codes", "Switch to another Database",
                         "Print an Address Book",   "Display a Calendar",
                         "Setup QVL"};
  const int item_rows[] = {5, 7, 9, 11, 13, 15, 17, 19, 21};
  // Screen rows and columns count from 1 and the strings from 0, so row 5, column 8 is rows[4] at
  // offset 7.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(rows[item_rows[i] - 1].substr(7, strlen(items[i])), items[i]);
  EXPECT_EQ(rows[11].substr(4, 32), std::string(32, '\xc4'));
  EXPECT_EQ(rows[19].substr(4, 32), std::string(32, '\xc4'));
  // Book box.
  EXPECT_EQ(rows[6].substr(53, 16), "Current Database");
  EXPECT_EQ(rows[7].substr(53, 16), std::string(16, '\xc4'));
  EXPECT_EQ(rows[8].substr(52, 7), "Quorvel");
  // Help bar.
  EXPECT_EQ(rows[24], " Hit the highlighted key of your choice, or Esc to quit.");
  EXPECT_EQ(SavedScreenCount(), 0);
}

TEST_F(MainMenuTest, MainScreenAttributes) {
  // The probes run inside the wait because the menu's screen is up only until Esc. In each
  // attribute the high digit is the background colour and the low digit the text colour.
  screen->on_idle = [this] {
    struct Probe {
      int column, row;
      uint8_t attribute;
    } probes[] = {
        {2, 1, 0x30},  {40, 1, 0x30}, {63, 1, 0x30}, {1, 2, 0x78},  {80, 24, 0x78},
        {4, 3, 0x47},  {37, 3, 0x47}, {4, 4, 0x27},  {8, 5, 0x27},  {14, 5, 0x4F},
        {17, 7, 0x4F}, {10, 9, 0x4F}, {8, 11, 0x4F}, {5, 12, 0x23}, {36, 12, 0x23},
        {47, 6, 0x47}, {76, 6, 0x47}, {47, 7, 0x27}, {54, 7, 0x24}, {54, 8, 0x23},
        {53, 9, 0x21}, {1, 25, 0x6F}, {80, 25, 0x6F},
        // Shadows: two columns right of the boxes and one row below them.
        {38, 4, 0x00}, {39, 22, 0x00}, {6, 23, 0x00}, {5, 23, 0x78},
        {77, 7, 0x00}, {78, 11, 0x00}, {49, 11, 0x00}, {48, 11, 0x78},
    };
    for (const Probe& p : probes)
      EXPECT_EQ(ScreenAttributeAt(p.column, p.row), p.attribute)
          << "column " << p.column << " row " << p.row;
    screen->QueueKeys("\x1b");
  };
  // The book box colours its title by book. The probe at column 53, row 9 expects 0x21, the
  // business colour; the switching test below sees 0x24 for misc and 0x27 for personal.
  CurrentBookTitle = kBusinessTitle;
  MainMenu();
}

TEST_F(MainMenuTest, RecordCountText) {
  struct Case {
    int32_t count;
    const char* digits;
  } cases[] = {{0, "0000"}, {7, "0007"}, {12, "0012"}, {999, "0999"}, {1000, "1000"}, {12345, "12345"}};
  // Four digits are a minimum width, not a limit: 7 becomes 0007, while 12345 keeps all five.
  for (const Case& c : cases)
    EXPECT_EQ(RecordCountText(c.count), std::string(c.digits) + " Records \xb3");
}

// The character after "&" is the hot key, in the case it is written in. With no "&", or with one
// at the very end, the key is a blank and the whole text, less the "&", stands in before.
TEST_F(MainMenuTest, SplitHotKey) {
  struct Case {
    const char *item, *before;
    char key;
    const char* after;
  } cases[] = {
      {"Enter &New Names", "Enter ", 'N', "ew Names"},
      {"&Search", "", 'S', "earch"},
      {"Set&up QVL", "Set", 'u', "p QVL"},
      {"No hot key", "No hot key", ' ', ""},
      {"End&", "End", ' ', ""},
  };
  for (const Case& c : cases) {
    HotKeySplit s = SplitHotKey(c.item);
    EXPECT_EQ(s.before, c.before) << c.item;
    EXPECT_EQ(s.key, c.key) << c.item;
    EXPECT_EQ(s.after, c.after) << c.item;
  }
}

// The commands are lambdas without captures, so their counters have to be globals.
int runs_n = 0, runs_u = 0;
// The key string is built with its length, 9, because the extended key starts with a zero byte
// that would otherwise end it.
TEST_F(MainMenuTest, HotKeysInEitherCaseRunTheirCommands) {
  runs_n = runs_u = 0;
  AttachMenuCommand('N', [] { ++runs_n; });
  AttachMenuCommand('U', [] { ++runs_u; });
  // X, a digit and extended keys (Down is scan code 80, "P") are not choices.
  screen->QueueKeys(std::string("nNX7\0\x50uU\x1b", 9));
  MainMenu();
  EXPECT_EQ(runs_n, 2);
  EXPECT_EQ(runs_u, 2);
  EXPECT_EQ(SavedScreenCount(), 0);
}

TEST_F(MainMenuTest, EntryWithoutCommandDoesNothing) {
  screen->QueueKeys("SPc\x1b");
  MainMenu();
  EXPECT_EQ(screen->starved, 0);
}

TEST_F(MainMenuTest, BookSwitchingCyclesThroughTheThreeBooks) {
  AttachMenuCommand('D', SwitchBook);
  // Three records of 670 bytes each, so the count in the title bar has to read 0003 once the
  // business book is current.
  WriteFile("qvlbus.db", std::string(670 * 3, '\0'));
  std::vector<std::string> currentfile;
  std::vector<std::pair<std::string, uint8_t>> titles;
  size_t presses = 0;
  screen->on_idle = [&] {
    titles.push_back({ScreenTextAt(53, 9, 17), ScreenAttributeAt(53, 9)});
    currentfile.push_back(IniReadString("currentfile", "qvl.ini"));
    if (presses == 1) {
      EXPECT_EQ(ScreenTextAt(2, 1, 4), "0003");
    }
    // The first three waits get "d" and the fourth gets Esc. That makes four screens, the last of
    // them back in the first book.
    screen->QueueKeys(presses++ < 3 ? "d" : "\x1b");
  };
  MainMenu();
  ASSERT_EQ(titles.size(), 4u);
  // Titles are compared over all 17 columns, blanks included, so that remains of a longer title
  // would show.
  EXPECT_EQ(titles[1], std::make_pair(std::string(" Business Records"), uint8_t{0x21}));
  EXPECT_EQ(titles[2], std::make_pair(std::string("   Misc Records  "), uint8_t{0x24}));
  EXPECT_EQ(titles[3], std::make_pair(std::string("Quorvel          "), uint8_t{0x27}));
  EXPECT_EQ(currentfile, (std::vector<std::string>{"qvl.db", "qvlbus.db", "qvlmisc.db", "qvl.db"}));
}

TEST_F(MainMenuTest, SwitchGoesByTheShellsBookNotTheSetting) {
  IniWriteString("currentfile", "qvl.db", "qvl.ini");
  // The setting still says qvl.db. Going by it would lead to the business book; going by
  // CurrentBookFile leads to misc.
  CurrentBookFile = "qvlbus.db";
  SwitchBook();
  EXPECT_EQ(CurrentBookTitle, kMiscTitle);
  EXPECT_EQ(IniReadString("currentfile", "qvl.ini"), "qvlmisc.db");

  // Business and misc the same file: every switch keeps it and takes the misc title.
  IniWriteString("miscfile", "qvlbus.db", "qvl.ini");
  CurrentBookFile = "qvlbus.db";
  SwitchBook();
  SwitchBook();
  EXPECT_EQ(CurrentBookFile, "qvlbus.db");
  EXPECT_EQ(CurrentBookTitle, kMiscTitle);

  // No book matches: nothing changes.
  CurrentBookFile = "other.db";
  const std::string before = ReadFile("qvl.ini");
  SwitchBook();
  EXPECT_EQ(CurrentBookFile, "other.db");
  EXPECT_EQ(ReadFile("qvl.ini"), before);
}

TEST_F(MainMenuTest, FirstKeyEndsTheNoticeAndIsTheFirstChoice) {
  NoticeShown = false;
  int calendars = 0;
  // A lambda without captures cannot reach the local count, so it goes through this static
  // pointer, set anew on each run.
  static int* counter;
  counter = &calendars;
  AttachMenuCommand('C', [] { ++*counter; });
  screen->QueueKeysAfter(1'000'000, "c");
  screen->QueueKeysAfter(2'000'000, "\x1b");
  MainMenu();
  EXPECT_EQ(calendars, 1);
  EXPECT_TRUE(NoticeShown);
}

}  // namespace

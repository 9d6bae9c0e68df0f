/*
 * Checks a yes/no question and two text input boxes on a headless screen: the cells and colours
 * they draw, the keys they take and what they return. SetUp paints a caller's screen and snapshots
 * it. A prompt returns only once it is answered, so Keys is called first: at the first wait its
 * hook copies the open prompt into `shown`, then queues the keys that close it.
 * ExpectCallerRestored compares what is left with SetUp's state.
 */
#include "forms/prompts.h"

#include <string>
#include <vector>

#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"
#include "text/text_helpers.h"

namespace {

class PromptsTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    // The screen is cleared in 0x1F, which ShownMap prints as u, and the caller's colour is then
    // set to 0x3B, so a colour left over from drawing would show.
    CurrentAttribute = 0x1F;
    ClearScreen();
    ShowHelpBar("the caller's help");
    CurrentAttribute = 0x3B;
    MoveCursor(33, 20);
    before = ScreenSnapshot();
  }

  // Queues keys; the first time the system waits, keeps the screen and then queues rest.
  void Keys(const std::string& first, const std::string& rest = "") {
    screen->QueueKeys(first);
    screen->on_idle = [this, rest] {
      shown = ScreenSnapshot();
      shown_cursor_hidden = BiosCursorHidden();
      screen->QueueKeys(rest);
      screen->on_idle = nullptr;  // last: this ends the lambda's captures
    };
  }

  // The caller gets its screen, colour and cursor back.
  void ExpectCallerRestored() {
    EXPECT_EQ(ScreenSnapshot(), before);
    EXPECT_EQ(CurrentAttribute, 0x3B);
    EXPECT_EQ(CursorColumn(), 33);
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(SavedScreenCount(), 0);
  }

  std::string ShownText(int column, int row, int width) const {
    return SnapshotText(shown, column, row, width);
  }

  // Attributes as letters: B band, . body, F field or button face, S button shadow, s drop
  // shadow, u untouched.
  std::string ShownMap(int column, int row, int width, int height, uint8_t band,
                       uint8_t face) const {
    std::string map;
    for (int r = row; r < row + height; ++r) {
      for (int c = column; c < column + width; ++c) {
        const auto a = static_cast<uint8_t>(shown[SnapshotOffset(c, r) + 1]);
        map += a == band ? 'B' : a == 0x27 ? '.' : a == face ? 'F' : a == 0x20 ? 'S'
             : a == 0x07 ? 's' : a == 0x1F ? 'u' : '?';
      }
      map += '\n';
    }
    return map;
  }

  std::string before;
  std::string shown;
  bool shown_cursor_hidden = false;
};

TEST_F(PromptsTest, AskYesNoDrawsItsBoxAndPutsTheScreenBack) {
  Keys("", "y");
  EXPECT_TRUE(AskYesNo(3, 3, "Are You Sure?"));

  const char* rows[] = {
      "                                       ",
      "                                       ",
      "             Are You Sure?             ",
      "                                       ",
      "        Yes ▄              No ▄        ",
      "        ▀▀▀▀▀              ▀▀▀▀        ",
      "                                       ",
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShownText(3, 3 + i, 39), Cp437(rows[i]));
  }
  // The box is 39 by 7; the map adds two columns and a row for the drop shadow, which starts one
  // row down and two columns in, hence the u cells in two corners. A button's shadow is likewise
  // shifted, by one cell: five F, then five S starting one column later.
  EXPECT_EQ(ShownMap(3, 3, 41, 8, 0x40, 0x6F),
            "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBuu\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".......FFFFFS.............FFFFS........ss\n"
            "........SSSSS..............SSSS........ss\n"
            ".......................................ss\n"
            "uusssssssssssssssssssssssssssssssssssssss\n");
  EXPECT_EQ(ShownText(1, 25, 80), PadRight(" Hit \"Y\" or [Enter] for Yes, or \"N\" for No", 80));
  EXPECT_TRUE(shown_cursor_hidden);
  ExpectCallerRestored();
  EXPECT_FALSE(BiosCursorHidden());
}

TEST_F(PromptsTest, OnlyEnterYAndNAnswer) {
  // A zero byte first marks an extended key. Were the byte after it taken for a character, the Y
  // in the first extended case would answer yes where no is expected, and the N in the second
  // would answer no.
  const std::string Ext = std::string(1, '\0');
  const struct {
    const char* name;
    std::string keys;
    bool answer;
  } cases[] = {
      {"y", "y", true},
      {"Y", "Y", true},
      {"enter", "\r", true},
      {"n", "n", false},
      {"N", "N", false},
      {"esc tab space wait", "\x1b\t x\n" "n", false},
      // Shift+F6, Alt+F7, Alt+2 and F10 carry the codes of Y, n, y and D as scan codes.
      {"extended keys", Ext + "Y" + Ext + "n" + Ext + "y" + Ext + "D" + "N", false},
      {"extended keys then yes", Ext + "N" + Ext + "n" + "y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen->QueueKeys(c.keys);
    EXPECT_EQ(AskYesNo(3, 3, "Are You Sure?"), c.answer);
    // Catches an answer given too early: if Esc counted as no, its case would still return false,
    // but the keys after it would be left in the queue.
    EXPECT_FALSE(screen->KeysPending());
    EXPECT_EQ(screen->starved, 0);
    ExpectCallerRestored();
  }
}

TEST_F(PromptsTest, InputBoxDrawsItsBox) {
  Keys("", "\x1b");
  EXPECT_EQ(InputBox(5, 5, "Search for:"), "");

  // The 45 columns are 41 input cells, two frame lines and a margin on either side; the label's 11
  // characters leave 17 spaces each side.
  const std::string line(41, static_cast<char>(196));
  const std::string fill(41, static_cast<char>(176));
  const std::string rows[] = {
      std::string(45, ' '),
      std::string(45, ' '),
      std::string(17, ' ') + "Search for:" + std::string(17, ' '),
      " \xDA" + line + "\xBF ",
      " \xB3" + fill + "\xB3 ",
      " \xC0" + line + "\xD9 ",
      std::string(45, ' '),
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ShownText(5, 5 + i, 45), rows[i]);
  }
  const std::string body = std::string(45, '.') + "ss\n";
  EXPECT_EQ(ShownMap(5, 5, 47, 8, 0x40, 0x70),
            std::string(45, 'B') + "uu\n" + body + body + body + ".." + std::string(41, 'F') +
                "..ss\n" + body + body + "uu" + std::string(45, 's') + "\n");
  EXPECT_EQ(ShownText(1, 25, 18), " the caller's help");  // no help bar of its own
  ExpectCallerRestored();
}

TEST_F(PromptsTest, InputBoxResults) {
  const struct {
    const char* name;
    std::string keys;
    std::string result;
    int clicks;
  } cases[] = {
      {"typed and entered", "Smith\r", "Smith", 1},
      {"esc after typing", "Smith\x1b", "", 1},
      {"enter on empty", "\r", "", 1},
      {"tab leaves with the text", "ab\t", "ab", 1},
      {"41 characters fill it", std::string(41, 'x') + "\r", std::string(41, 'x'), 1},
      {"the 42nd only clicks", std::string(40, 'x') + "yz\r", std::string(40, 'x') + "y", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Even a lone Enter gives one click, so an expected 2 means one refused key: after 40 x, the y
    // takes the 41st cell and the z is dropped.
    screen->clicks = 0;
    screen->QueueKeys(c.keys);
    EXPECT_EQ(InputBox(5, 5, "Search for:"), c.result);
    EXPECT_EQ(screen->clicks, c.clicks);
    ExpectCallerRestored();
  }
}

TEST_F(PromptsTest, FortyFirstCharacterFillsTheLastCellInsideTheFrame) {
  Keys(std::string(41, 'x'), "\r");
  // With the box at column 3, row 13, the frame is at columns 4 and 46 and the input line at row
  // 13 + 4 = 17; the text fills columns 5 to 45 and must leave the right frame line in place.
  InputBox(3, 13, "File name:");
  EXPECT_EQ(ShownText(4, 17, 43), std::string("\xB3") + std::string(41, 'x') + "\xB3");
}

TEST_F(PromptsTest, InputBoxWide) {
  Keys("", "\r");
  EXPECT_EQ(InputBoxWide(5, 5, "555-1234", "Number to dial:"), "555-1234");
  EXPECT_EQ(ShownText(5, 7, 55), std::string(20, ' ') + "Number to dial:" + std::string(20, ' '));
  // The literal is split after \xB3 because a hex escape takes in every hex digit that follows and
  // would swallow the 555.
  EXPECT_EQ(ShownText(5, 9, 55), " \xB3" "555-1234" + std::string(43, static_cast<char>(176)) +
                                     "\xB3 ");
  const std::string body = std::string(55, '.') + "ss\n";
  EXPECT_EQ(ShownMap(5, 5, 57, 8, 0x30, 0x70),
            std::string(55, 'B') + "uu\n" + body + body + body + ".." + std::string(51, 'F') +
                "..ss\n" + body + body + "uu" + std::string(55, 's') + "\n");
  ExpectCallerRestored();

  // End, a 9 and 50 zeros: 8 + 1 + 42 = 51 characters fill the line, and the last eight zeros are
  // refused.
  screen->QueueKeys(std::string("\0\x4F", 2) + "9" + std::string(50, '0') + "\r");
  EXPECT_EQ(InputBoxWide(5, 5, "555-1234", "Number to dial:"),
            "555-12349" + std::string(42, '0'));
  // Enter alone returned the initial text above; Esc gives an empty string, whatever the box
  // started with.
  screen->QueueKeys("\x08\x1b");
  EXPECT_EQ(InputBoxWide(5, 5, "555-1234", "Number to dial:"), "");
  ExpectCallerRestored();
}

}  // namespace

/*
 * Checks the two kinds of box, MessageBox, which waits for a key and then removes itself, and
 * NoticeBox, which stays up until the caller restores the screen, along with SplitMessage, which
 * cuts text into lines at each tilde. Since a MessageBox is gone when its call returns, the
 * fixture takes a snapshot from the idle hook while the box waits, and the helpers read that copy.
 * NoticeBox tests read the live screen instead.
 */
#include "screen/message_boxes.h"

#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

class MessageBoxTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    // Must be set before ClearScreen, which paints with CurrentAttribute. On a 0x07 background the
    // shadow could not be told from untouched cells.
    CurrentAttribute = 0x1F;  // a background the drop shadow visibly darkens
    ClearScreen();
  }

  // Runs MessageBox and keeps the screen as it stood while the box waited for its key.
  void RunMessageBox(uint8_t x, uint8_t y, uint8_t w, const std::string& message,
                     const std::string& key = "x") {
    // The snapshot has to come before the key is queued, since the key ends the box. The hook then
    // removes itself, so it answers one wait only and a second wait would get no key from it.
    screen->on_idle = [this, key] {
      shown = ScreenSnapshot();
      screen->QueueKeys(key);
      screen->on_idle = nullptr;
    };
    MessageBox(x, y, w, message);
  }

  std::string ShownText(int column, int row, int width) const {
    return SnapshotText(shown, column, row, width);
  }

  // Attributes as letters: B band, . body, F button face, S button shadow, s drop shadow,
  // u untouched.
  std::string ShownMap(int column, int row, int width, int height) const {
    std::string map;
    for (int r = row; r < row + height; ++r) {
      for (int c = column; c < column + width; ++c) {
        // The attribute is the second byte of a cell in the snapshot, hence the + 1.
        switch (static_cast<uint8_t>(shown[SnapshotOffset(c, r) + 1])) {
          case 0x47: map += 'B'; break;
          case 0x27: map += '.'; break;
          case 0x75: map += 'F'; break;
          case 0x20: map += 'S'; break;
          case 0x07: map += 's'; break;
          case 0x1F: map += 'u'; break;
          default: map += '?';
        }
      }
      map += '\n';
    }
    return map;
  }

  std::string shown;
};

TEST_F(MessageBoxTest, ModemMessageBox) {
  MoveCursor(33, 20);
  CurrentAttribute = 0x3B;
  const std::string before = ScreenSnapshot();
  // With a width of 0 the longest line decides: 37 characters and a blank on each side make 39
  // columns. The height is three lines plus five rows, for the band, a blank above and below the
  // text, the button and its shadow.
  RunMessageBox(5, 5, 0,
                "Your modem information was not found.~Choose \"Setup\" to define where "
                "your~modem is located.");

  const char* rows[] = {
      "                                       ",
      "                                       ",
      " Your modem information was not found. ",
      " Choose \"Setup\" to define where your   ",
      " modem is located.                     ",
      "                                       ",
      "                   OK  ▄               ",
      "                  ▀▀▀▀▀▀               ",
  };
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ShownText(5, 5 + i, 39), Cp437(rows[i])) << 5 + i;
  // The map is two columns wider and one row higher than the box to take in the drop shadow, which
  // starts one row down and two columns in.
  EXPECT_EQ(ShownMap(5, 5, 41, 9),
            "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBuu\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".......................................ss\n"
            ".................FFFFFFS...............ss\n"
            "..................SSSSSS...............ss\n"
            "uusssssssssssssssssssssssssssssssssssssss\n");

  // Gone without a trace, the cursor shown again.
  EXPECT_EQ(ScreenSnapshot(), before);
  EXPECT_EQ(CurrentAttribute, 0x3B);
  EXPECT_EQ(CursorColumn(), 33);
  EXPECT_EQ(CursorRow(), 20);
  EXPECT_FALSE(BiosCursorHidden());
  EXPECT_EQ(SavedScreenCount(), 0);
}

TEST_F(MessageBoxTest, OneShortLineKeepsTheMinimumWidth) {
  // Ten characters need only 12 columns, so the given 30 stands. One line of text makes the box 1
  // + 5 = 6 rows high; the seventh row of the map is the shadow.
  RunMessageBox(5, 5, 30, "0123456789");
  EXPECT_EQ(ShownMap(5, 5, 32, 7),
            "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBuu\n"
            "..............................ss\n"
            "..............................ss\n"
            "..............................ss\n"
            ".............FFFFFFS..........ss\n"
            "..............SSSSSS..........ss\n"
            "uussssssssssssssssssssssssssssss\n");
  EXPECT_EQ(ShownText(6, 7, 10), "0123456789");
}

TEST_F(MessageBoxTest, ExtendedKeyIsTakenWhole) {
  // An extended key is two bytes, a zero and a code. If the box read just the zero, the P would be
  // left over as a keystroke for the next reader. The explicit length keeps the string from ending
  // at the zero.
  RunMessageBox(5, 5, 0, "Done.", std::string("\0P", 2));
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(MessageBoxTest, FourthLineIsIgnored) {
  RunMessageBox(5, 5, 0, "one~two~three~four");
  EXPECT_EQ(ShownText(6, 9, 5), "three");
  EXPECT_EQ(ShownText(5, 10, 10), std::string(10, ' '));
  EXPECT_EQ(ShownMap(5, 12, 1, 2), ".\nu\n");  // eight rows high, as for three lines
  EXPECT_EQ(shown.find("four"), std::string::npos);
}

// The count is the number of the last line that has text, and at least 1. An empty line in the
// middle counts, so "one~~three" gives 3, while empty ones at the end do not, so "one~two~~" gives
// 2. Lines are cut to 80 characters, and text after the third is dropped.
TEST(SplitMessage, LinesAndCount) {
  struct Case {
    std::string message;
    std::string line1, line2, line3;
    int count;
  };
  const Case cases[] = {
      {"", "", "", "", 1},
      {"one", "one", "", "", 1},
      {"one~", "one", "", "", 1},
      {"one~two", "one", "two", "", 2},
      {"one~two~", "one", "two", "", 2},
      {"one~~three", "one", "", "three", 3},
      {"~~three", "", "", "three", 3},
      {"one~two~three~four", "one", "two", "three", 3},
      {"one~two~~", "one", "two", "", 2},
      {std::string(90, 'x') + "~y", std::string(80, 'x'), "y", "", 2},
  };
  for (const Case& c : cases) {
    const MessageLines lines = SplitMessage(c.message);
    EXPECT_EQ(lines.line[0], c.line1) << c.message;
    EXPECT_EQ(lines.line[1], c.line2) << c.message;
    EXPECT_EQ(lines.line[2], c.line3) << c.message;
    EXPECT_EQ(lines.count, c.count) << c.message;
  }
}

using NoticeBoxTest = MessageBoxTest;

TEST_F(NoticeBoxTest, StaysOnTheScreenAndTheStack) {
  const std::string before = ScreenSnapshot();
  // Without a button the height is the lines plus three: band, blank, two lines, blank, which is
  // rows 15 to 19.
  NoticeBox(47, 15, 30, "Hello~World");
  const char* rows[] = {
      "                              ",
      "                              ",
      " Hello                        ",
      " World                        ",
      "                              ",
  };
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ScreenTextAt(47, 15 + i, 30), rows[i]) << 15 + i;
  EXPECT_EQ(ScreenAttributeAt(47, 15), 0x47);
  EXPECT_EQ(ScreenAttributeAt(47, 19), 0x27);
  EXPECT_EQ(ScreenAttributeAt(49, 20), 0x07);  // shadow under the last row
  EXPECT_EQ(ScreenAttributeAt(47, 20), 0x1F);
  // The box leaves one saved screen on the stack, the cursor hidden and CurrentAttribute at its
  // body colour. The caller owes it one RestoreScreen.
  EXPECT_EQ(SavedScreenCount(), 1);
  EXPECT_TRUE(BiosCursorHidden());
  EXPECT_EQ(CurrentAttribute, 0x27);
  RestoreScreen();
  EXPECT_EQ(ScreenSnapshot(), before);
}

TEST_F(NoticeBoxTest, LongLinesWidenTheBox) {
  struct Case {
    uint8_t w;
    int length;
    int width;
  };
  // The width is the larger of w and the longest line plus 2: 28 characters still fit in 30, 29
  // need 31, and a width of 0 with one character gives 3.
  for (const Case& c : {Case{30, 10, 30}, Case{30, 28, 30}, Case{30, 29, 31}, Case{0, 1, 3}}) {
    ClearScreen();
    // The long line comes second, so a box sized by its first line alone would fail.
    NoticeBox(5, 5, c.w, "a~" + std::string(static_cast<size_t>(c.length), 'x'));
    // Measured along the band, since the shadow starts a row lower and the cell to the right of
    // the band keeps the background.
    int width = 0;
    while (ScreenAttributeAt(5 + width, 5) == 0x47) ++width;
    EXPECT_EQ(width, c.width) << c.length;
    RestoreScreen();
  }
}

}  // namespace

/*
 * Exercises the saved-screen stack, boxes, shadows and buttons, then reads the screen cells back.
 * Columns and rows count from 1, and each cell has a character and an attribute that are checked
 * separately. Expected lines are written with visible glyphs and pass through Cp437 before
 * comparison; AttributeMap turns a region's attributes into letters so that a whole shape can be
 * compared at once.
 */
#include "screen/windows.h"

#include <cstring>

#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

using WindowsTest = QvlTest;

// Writes the buffer directly, two bytes a cell with the character first, so neither the cursor nor
// CurrentAttribute moves.
void FillScreen(uint8_t character, uint8_t attribute) {
  uint8_t* b = VideoBuffer();
  for (int i = 0; i < kScreenBytes; i += 2) {
    b[i] = character;
    b[i + 1] = attribute;
  }
}

// The attributes of a region as a map: each attribute gets the letter the legend gives it.
std::string AttributeMap(int column, int row, int width, int height,
                         const std::string& legend_letters, const std::vector<uint8_t>& legend) {
  std::string map;
  for (int r = row; r < row + height; ++r) {
    for (int c = column; c < column + width; ++c) {
      // An attribute missing from the legend stays '?', so an unexpected one shows up in the
      // failed comparison.
      char letter = '?';
      for (size_t i = 0; i < legend.size(); ++i)
        if (ScreenAttributeAt(c, r) == legend[i]) letter = legend_letters[i];
      map += letter;
    }
    map += '\n';
  }
  return map;
}

TEST_F(WindowsTest, SaveAndRestoreBringBackScreenAttributeAndCursor) {
  CurrentAttribute = 0x1E;
  MoveCursor(7, 8);
  WriteText("before");
  SaveScreen();
  EXPECT_EQ(SavedScreenCount(), 1);
  CurrentAttribute = 0x70;
  ClearScreen();
  RestoreScreen();
  EXPECT_EQ(SavedScreenCount(), 0);
  EXPECT_EQ(ScreenTextAt(7, 8, 6), "before");
  EXPECT_EQ(ScreenAttributeAt(7, 8), 0x1E);
  EXPECT_EQ(CurrentAttribute, 0x1E);
  // Writing six characters from column 7 left the cursor at 13, and that is the position saved.
  EXPECT_EQ(CursorColumn(), 13);
  EXPECT_EQ(CursorRow(), 8);
}

TEST_F(WindowsTest, RestoreWithAnEmptyStackChangesNothing) {
  MoveCursor(30, 12);
  WriteText("kept");
  CurrentAttribute = 0x4A;
  RestoreScreen();
  EXPECT_EQ(ScreenTextAt(30, 12, 4), "kept");
  EXPECT_EQ(CurrentAttribute, 0x4A);
  EXPECT_EQ(CursorColumn(), 34);
  EXPECT_EQ(CursorRow(), 12);
}

TEST_F(WindowsTest, TheStackHolds31AndIgnoresThe32ndSave) {
  // Screen i shows the number i; the 32nd save is not recorded, so the first restore brings
  // back screen 31 and the 31st restore screen 1.
  for (int i = 1; i <= 32; ++i) {
    MoveCursor(1, 1);
    // The space ends the number, so the later check for "1 " cannot be met by 10 to 19.
    WriteText(std::to_string(i) + " ");
    SaveScreen();
  }
  EXPECT_EQ(SavedScreenCount(), kScreenStackDepth);
  RestoreScreen();
  EXPECT_EQ(ScreenTextAt(1, 1, 3), "31 ");
  for (int i = 0; i < 30; ++i) RestoreScreen();
  EXPECT_EQ(ScreenTextAt(1, 1, 2), "1 ");
  EXPECT_EQ(SavedScreenCount(), 0);
}

TEST_F(WindowsTest, BoxWithEveryLineOption) {
  CurrentAttribute = 0x5C;
  // An unusual attribute and a far cursor position are set first, to prove at the end that DrawBox
  // leaves both as the caller had them.
  MoveCursor(60, 20);
  DrawBox(3, 2, 12, 7, 0x27, 0x47, 0x43, 0x05, "Tit", "Head", "Foot",
          BoxFrame | BoxTitle | BoxHeader | BoxFooter | BoxScrollBar);
  const char* expected[] = {
      "┌────Tit───┐",
      "│Head      ▲",
      "├──────────░",
      "│          ░",
      "├──────────░",
      "│Foot      ▼",
      "└──────────┘",
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ScreenTextAt(3, 2 + i, 12), Cp437(expected[i])) << i;
  EXPECT_EQ(ScreenAttributeAt(3, 2), 0x27);
  // The title starts at column 8: of the 12 - 3 = 9 spare columns, five go left of it and four
  // right. 0x72 is 0x27 with its nibbles swapped.
  EXPECT_EQ(ScreenAttributeAt(8, 2), 0x72);  // the title in the swapped attribute
  EXPECT_EQ(ScreenAttributeAt(4, 3), 0x43);
  EXPECT_EQ(ScreenAttributeAt(4, 7), 0x05);
  // Column 14 is the right edge, 3 + 12 - 1. The arrows there take the swapped attribute, while
  // the track between them keeps the frame's 0x27.
  EXPECT_EQ(ScreenAttributeAt(14, 3), 0x72);
  EXPECT_EQ(ScreenAttributeAt(14, 5), 0x27);
  EXPECT_EQ(ScreenAttributeAt(14, 7), 0x72);
  EXPECT_EQ(ScreenAttributeAt(9, 5), 0x27);
  EXPECT_EQ(CurrentAttribute, 0x5C);
  EXPECT_EQ(CursorColumn(), 60);
  EXPECT_EQ(CursorRow(), 20);
}

TEST_F(WindowsTest, BandCoversTheTopFrameLine) {
  DrawBox(10, 10, 8, 4, 0x1F, 0x4E, 0x43, 0x05, "", "Hi", "",
          BoxFrame | BoxBand | BoxDouble | BoxHeader);
  const char* expected[] = {
      "        ",
      "║Hi    ║",
      "╟──────╢",
      "╚══════╝",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ScreenTextAt(10, 10 + i, 8), Cp437(expected[i])) << i;
  EXPECT_EQ(ScreenAttributeAt(10, 10), 0x4E);
  EXPECT_EQ(ScreenAttributeAt(17, 10), 0x4E);
  // The box ends at column 17, so column 18 must keep the screen's 0x07.
  EXPECT_EQ(ScreenAttributeAt(18, 10), 0x07);
  EXPECT_EQ(ScreenAttributeAt(10, 11), 0x1F);
}

TEST_F(WindowsTest, TitleIsCentredWithTheOddColumnOnTheLeft) {
  struct Case {
    uint8_t x, w;
    std::string title;
    int column;
  };
  // The expected column is x plus half the spare width, rounded up. For "Title", 30 - 5 = 25 spare
  // columns give 13, and 10 + 13 = 23. A title as wide as its box starts at x itself.
  for (const Case& c : {Case{10, 30, "Title", 23}, Case{5, 62, " Help ", 33},
                        Case{20, 10, "Even", 23}, Case{1, 7, "1234567", 1}}) {
    ClearScreen();
    DrawBox(c.x, 5, c.w, 4, 0x27, 0x47, 0x43, 0x05, c.title, "", "", BoxTitle | BoxBand);
    EXPECT_EQ(ScreenTextAt(c.column, 5, static_cast<int>(c.title.size())), c.title) << c.title;
    EXPECT_EQ(ScreenAttributeAt(c.column, 5), 0x72) << c.title;
  }
}

TEST_F(WindowsTest, ShadowFallsTwoColumnsInAndOneRowDown) {
  FillScreen('A', 0x4F);
  DrawBox(10, 5, 6, 3, 0x27, 0x47, 0x43, 0x05, "", "", "", BoxShadow);
  // The map starts one cell outside the box, at 9,4. The box covers columns 10 to 15 and rows 5 to
  // 7; its shadow covers columns 16 and 17 from row 6, and columns 12 to 17 in row 8. There 0x4F
  // has become 0x07.
  EXPECT_EQ(AttributeMap(9, 4, 10, 6, "b.s", {0x27, 0x4F, 0x07}),
            "..........\n"
            ".bbbbbb...\n"
            ".bbbbbbss.\n"
            ".bbbbbbss.\n"
            "...ssssss.\n"
            "..........\n");
  EXPECT_EQ(ScreenTextAt(12, 8, 6), "AAAAAA");  // characters stay under a shadow
}

TEST_F(WindowsTest, ShadowCellKeepsTheLowForegroundBitsOnBlack) {
  FillScreen('A', 0x78);
  // Byte 1 is the attribute of the first cell. Of 0x4F the low three bits leave 0x07; of 0x78 they
  // leave 0x00, as bit 3 is dropped too.
  VideoBuffer()[1] = 0x4F;
  ShadowCell(1, 1);
  ShadowCell(2, 1);
  EXPECT_EQ(ScreenCharAt(1, 1), 'A');
  EXPECT_EQ(ScreenAttributeAt(1, 1), 0x07);
  EXPECT_EQ(ScreenAttributeAt(2, 1), 0x00);
  EXPECT_EQ(ScreenAttributeAt(3, 1), 0x78);
}

TEST_F(WindowsTest, ButtonFaceTextAndShadow) {
  CurrentAttribute = 0x75;
  DrawButton(20, 10, 6, 0x20, "OK");
  // The face is columns 20 to 25, with OK centred in it and drawn in CurrentAttribute. The shadow
  // is made of half blocks in 0x20, one cell right of the face and six below it, shifted one
  // column.
  EXPECT_EQ(ScreenTextAt(19, 10, 9), Cp437("   OK  ▄ "));
  EXPECT_EQ(ScreenTextAt(19, 11, 9), Cp437("  ▀▀▀▀▀▀ "));
  EXPECT_EQ(AttributeMap(19, 10, 9, 2, ".fs", {0x07, 0x75, 0x20}),
            ".ffffffs.\n"
            "..ssssss.\n");
  EXPECT_EQ(CurrentAttribute, 0x75);
}

TEST_F(WindowsTest, BoxInTheLastCellsDoesNotScroll) {
  MoveCursor(1, 1);
  WriteText("top row");
  // The box ends at column 80 of row 25. Output that advanced the cursor past that cell would
  // scroll and carry "top row" off the first line.
  DrawBox(71, 21, 10, 5, 0x27, 0x47, 0x43, 0x05, "", "", "", BoxFrame);
  EXPECT_EQ(ScreenTextAt(1, 1, 7), "top row");
  EXPECT_EQ(ScreenTextAt(71, 25, 10), Cp437("└────────┘"));
}

}  // namespace

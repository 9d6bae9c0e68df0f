/*
 * Draws the background, the title bar and the help bar on the 80 by 25 text screen, then reads
 * characters, attributes and cursor back from it. FillBackground runs first in each test, and the
 * bars are drawn over or beside its pattern, so a stray scroll shows up. CurrentAttribute is set
 * beforehand to a value the drawing does not use, which exposes a call that fails to put it back.
 */
#include "screen/bars.h"

#include "platform/headless_presenter.h"
#include "screen/console.h"
#include "support/qvl_test.h"

namespace {

using BarsTest = QvlTest;

TEST_F(BarsTest, BackgroundCoversRows2To25WithoutScrolling) {
  MoveCursor(1, 1);
  WriteText("title row");
  CurrentAttribute = 0x1E;
  FillBackground();

  // Rows 2 to 24 take 23 * 80 = 1840 of the 1900 characters, which leaves 60 for row 25. The
  // cursor therefore stops at column 61, and the last cell, whose writing would scroll the title
  // away, gets only its attribute.
  std::string pattern;
  while (pattern.size() < 1900) pattern += "Quorvel & ";
  for (int row = 2; row <= 24; ++row)
    EXPECT_EQ(ScreenRowText(row), pattern.substr(static_cast<size_t>((row - 2) * 80), 80)) << row;
  EXPECT_EQ(ScreenRowText(25), pattern.substr(1840, 60) + std::string(20, ' '));
  EXPECT_EQ(ScreenRowText(25).substr(0, 20), "Quorvel & Quorvel & ");
  for (int row = 2; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(ScreenAttributeAt(column, row), 0x78) << column << "," << row;
  EXPECT_EQ(ScreenTextAt(1, 1, 9), "title row");
  EXPECT_EQ(ScreenAttributeAt(1, 1), 0x07);
  EXPECT_EQ(CurrentAttribute, 0x1E);
  EXPECT_EQ(CursorColumn(), 61);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(BarsTest, TitleIsCentredOnRow1) {
  struct Case {
    std::string title;
    int column;
  };
  // The column is 40 less half the length, rounded down: 21 gives 40 - 10 = 30, 32 gives 24 and 79
  // gives 1.
  const Case cases[] = {
      {std::string(21, 'T'), 30},
      {std::string(32, 'T'), 24},
      {"", 40},
      {std::string(79, 'T'), 1},
      {std::string(90, 'T'), 1},  // cut to 79, so the bar never runs into row 2
  };
  for (const Case& c : cases) {
    // Row 1 still holds the title of the case before, so the check of the whole row also proves
    // that ShowTitleBar blanks what it does not write.
    FillBackground();
    CurrentAttribute = 0x4E;
    ShowTitleBar(c.title);
    const size_t length = std::min<size_t>(c.title.size(), 79);
    std::string row(80, ' ');
    row.replace(static_cast<size_t>(c.column - 1), length, c.title.substr(0, length));
    EXPECT_EQ(ScreenRowText(1), row) << c.title.size();
    EXPECT_EQ(ScreenAttributeAt(1, 1), 0x30);
    EXPECT_EQ(ScreenAttributeAt(80, 1), 0x30);
    EXPECT_EQ(ScreenTextAt(1, 2, 7), "Quorvel");
    EXPECT_EQ(CurrentAttribute, 0x4E);
    EXPECT_EQ(CursorColumn(), c.column + static_cast<int>(length));
    EXPECT_EQ(CursorRow(), 1);
  }
}

TEST_F(BarsTest, HelpTextStartsAtColumn2) {
  struct Case {
    std::string text;
    std::string row;
  };
  const Case cases[] = {
      {"Esc to quit", " Esc to quit" + std::string(68, ' ')},
      {"", std::string(80, ' ')},
      // Cut to 78: the last cell stays blank and the screen does not scroll.
      {std::string(100, 'h'), " " + std::string(78, 'h') + " "},
  };
  for (const Case& c : cases) {
    FillBackground();
    MoveCursor(1, 1);
    WriteText("top");
    CurrentAttribute = 0x12;
    ShowHelpBar(c.text);
    EXPECT_EQ(ScreenRowText(25), c.row) << c.text;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(ScreenAttributeAt(column, 25), 0x6F);
    EXPECT_EQ(ScreenTextAt(1, 1, 3), "top");
    EXPECT_EQ(CurrentAttribute, 0x12);
    // Text fills columns 2 to 79 at most, so the cursor ends at 2 + 78 = 80 and never wraps.
    EXPECT_EQ(CursorColumn(), 2 + static_cast<int>(std::min<size_t>(c.text.size(), 78)));
  }
}

}  // namespace

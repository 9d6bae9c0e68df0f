/*
 * Writes to the 80 by 25 text screen through the console calls, then reads cells and cursor back
 * to check them. Columns and rows count from 1. CurrentAttribute is shared state: cells written,
 * cleared or scrolled in after it is set are expected to carry it, while untouched cells keep
 * 0x07.
 */
#include "screen/console.h"

#include "platform/headless_presenter.h"
#include "support/qvl_test.h"

namespace {

class ConsoleTest : public QvlTest {
 protected:
  // Every row starts with its own number, so a scroll shows as shifted numbers.
  void NumberRows() {
    for (int row = 1; row <= 25; ++row) {
      // Rows are reached by moves, since a line end on row 25 would scroll.
      MoveCursor(1, row);
      WriteText("row" + std::to_string(row));
    }
  }
};

TEST_F(ConsoleTest, TextWrapsAtColumn80AndKeepsItsAttribute) {
  CurrentAttribute = 0x1E;
  MoveCursor(78, 3);
  // a, b and c fill columns 78 to 80 of row 3; d and e land in columns 1 and 2 of row 4, which
  // leaves the cursor at column 3.
  WriteText("abcde");
  EXPECT_EQ(ScreenTextAt(78, 3, 3), "abc");
  EXPECT_EQ(ScreenTextAt(1, 4, 3), "de ");
  EXPECT_EQ(ScreenAttributeAt(80, 3), 0x1E);
  EXPECT_EQ(ScreenAttributeAt(2, 4), 0x1E);
  EXPECT_EQ(ScreenAttributeAt(3, 4), 0x07);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 4);
}

TEST_F(ConsoleTest, WritingTheLastCellScrollsTheScreenUp) {
  NumberRows();
  CurrentAttribute = 0x4F;
  MoveCursor(79, 25);
  // y fills column 80 of row 25 and the scroll follows at once, without waiting for another
  // character, so xy is already on row 24.
  WriteText("xy");
  EXPECT_EQ(ScreenTextAt(1, 1, 4), "row2");
  EXPECT_EQ(ScreenTextAt(1, 24, 5), "row25");
  EXPECT_EQ(ScreenTextAt(79, 24, 2), "xy");
  EXPECT_EQ(ScreenRowText(25), std::string(80, ' '));
  EXPECT_EQ(ScreenAttributeAt(1, 25), 0x4F);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, BellSoundsUnwritten) {
  MoveCursor(10, 5);
  // The literal is split because \x07b would be read as the single escape 0x7B.
  WriteText("a\x07" "b");
  EXPECT_EQ(ScreenTextAt(10, 5, 3), "ab ");
  EXPECT_EQ(screen->bells, 1);
}

TEST_F(ConsoleTest, LineEndsGoToColumn1OfTheNextRow) {
  // CR LF is one line end; CR or LF alone is one too.
  MoveCursor(20, 2);
  WriteText("a\r\nb\nc\rd");
  EXPECT_EQ(ScreenTextAt(20, 2, 1), "a");
  EXPECT_EQ(ScreenTextAt(1, 3, 2), "b ");
  EXPECT_EQ(ScreenTextAt(1, 4, 2), "c ");
  EXPECT_EQ(ScreenTextAt(1, 5, 2), "d ");

  NumberRows();
  MoveCursor(40, 25);
  WriteLineEnd();
  EXPECT_EQ(ScreenTextAt(1, 24, 5), "row25");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, ClearingUsesCurrentAttribute) {
  NumberRows();
  CurrentAttribute = 0x30;
  MoveCursor(3, 7);
  ClearToLineEnd();
  EXPECT_EQ(ScreenRowText(7), "ro" + std::string(78, ' '));
  EXPECT_EQ(ScreenAttributeAt(2, 7), 0x07);
  EXPECT_EQ(ScreenAttributeAt(3, 7), 0x30);
  EXPECT_EQ(ScreenAttributeAt(80, 7), 0x30);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 7);

  CurrentAttribute = 0x17;
  ClearScreen();
  // 25 blank rows give only the 24 line breaks between them.
  EXPECT_EQ(ScreenText(), std::string(24, '\n'));
  EXPECT_EQ(ScreenAttributeAt(1, 1), 0x17);
  EXPECT_EQ(ScreenAttributeAt(80, 25), 0x17);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
}

TEST_F(ConsoleTest, ReadCellMovesTheCursorThere) {
  CurrentAttribute = 0x5A;
  MoveCursor(12, 9);
  WriteText("Q");
  // Moves the cursor away, so that finding it at 12,9 later can only come from ReadCell.
  MoveCursor(1, 1);
  const Cell cell = ReadCell(12, 9);
  EXPECT_EQ(cell.character, 'Q');
  EXPECT_EQ(cell.attribute, 0x5A);
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 9);
}

TEST_F(ConsoleTest, PositionsOffTheScreenAreIgnored) {
  MoveCursor(5, 6);
  for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 400}}) {
    MoveCursor(column, row);
    ReadCell(column, row);
    EXPECT_EQ(CursorColumn(), 5);
    EXPECT_EQ(CursorRow(), 6);
  }
}

TEST_F(ConsoleTest, ScrollBlockMovesOnlyTheRectangle) {
  const char* rows[] = {"abcdefgh", "ijklmnop", "qrstuvwx", "yz012345"};
  for (int i = 0; i < 4; ++i) {
    MoveCursor(1, 10 + i);
    WriteText(rows[i]);
  }
  CurrentAttribute = 0x2E;
  ScrollBlock(3, 10, 6, 13, ScrollDirection::Up);
  // Only columns 3 to 6 move: row 10 takes klmn from row 11 between its own ab and gh, and row 13
  // gets four blanks.
  EXPECT_EQ(ScreenTextAt(1, 10, 8), "abklmngh");
  EXPECT_EQ(ScreenTextAt(1, 11, 8), "ijstuvop");
  EXPECT_EQ(ScreenTextAt(1, 12, 8), "qr0123wx");
  EXPECT_EQ(ScreenTextAt(1, 13, 8), "yz    45");
  EXPECT_EQ(ScreenAttributeAt(3, 13), 0x2E);
  EXPECT_EQ(ScreenAttributeAt(7, 13), 0x07);

  ScrollBlock(3, 10, 6, 13, ScrollDirection::Down);
  // Scrolling down brings the moved rows back, but cdef left the rectangle in the first scroll and
  // stays lost.
  EXPECT_EQ(ScreenTextAt(1, 10, 8), "ab    gh");
  EXPECT_EQ(ScreenTextAt(1, 11, 8), "ijklmnop");
  EXPECT_EQ(ScreenTextAt(1, 12, 8), "qrstuvwx");
  EXPECT_EQ(ScreenTextAt(1, 13, 8), "yz012345");
  EXPECT_EQ(ScreenAttributeAt(4, 10), 0x2E);
}

}  // namespace

/*
 * Puts text on the screen by storing character and attribute byte pairs straight into its cells,
 * with the BIOS cursor as the one record of the position. New text and blanked cells take their
 * colour from the global CurrentAttribute, so a caller sets it before the call. Line ends go
 * through NextLine, which scrolls with ScrollBlock once the cursor would leave the last row. Key,
 * date and time reads pass straight on to the platform.
 */
#include "screen/console.h"

#include <algorithm>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "platform/text_screen.h"

uint8_t CurrentAttribute = 0x07;

namespace {

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// Nothing is checked against the screen's edge here, so callers pass a start and count that fit. A
// count may run over row ends, as the rows lie one after another: ClearScreen blanks all 80 * 25 =
// 2000 cells in one call.
void BlankCells(int column, int row, int count) {
  uint8_t* cell = ScreenCell(column, row);
  for (int i = 0; i < count; ++i) {
    cell[2 * i] = ' ';
    cell[2 * i + 1] = CurrentAttribute;
  }
}

// Both columns are included: 3 to 10 is 8 cells, 16 bytes.
void CopyRowPart(int left, int right, int from_row, int to_row) {
  std::memmove(ScreenCell(left, to_row), ScreenCell(left, from_row),
               static_cast<size_t>(right - left + 1) * 2);
}

// Column 1 of the next row; below row 25 the whole screen moves up and row 25 is new.
void NextLine() {
  int row = BiosCursorRow() + 1;
  if (row > kScreenRows) {
    ScrollBlock(1, 1, kScreenColumns, kScreenRows, ScrollDirection::Up);
    row = kScreenRows;
  }
  BiosSetCursorPosition(1, row);
}

}  // namespace

// A position off the screen is ignored, so no write can land outside the buffer.
void MoveCursor(int column, int row) {
  if (OnScreen(column, row)) BiosSetCursorPosition(column, row);
}

int CursorColumn() { return BiosCursorColumn(); }
int CursorRow() { return BiosCursorRow(); }

void WriteText(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == 7) {
      SpeakerBell();
      continue;
    }
    if (c == 13 || c == 10) {
      // CR LF is one line end, as is either byte alone.
      if (c == 13 && i + 1 < text.size() && text[i + 1] == 10) ++i;
      NextLine();
      continue;
    }
    uint8_t* cell = ScreenCell(BiosCursorColumn(), BiosCursorRow());
    cell[0] = c;
    cell[1] = CurrentAttribute;
    // A character in column 80 wraps at once, so one written in the last cell of row 25 scrolls
    // the screen.
    if (BiosCursorColumn() == kScreenColumns)
      NextLine();
    else
      BiosSetCursorPosition(BiosCursorColumn() + 1, BiosCursorRow());
  }
}

void WriteLineEnd() { NextLine(); }

void ClearToLineEnd() {
  BlankCells(BiosCursorColumn(), BiosCursorRow(), kScreenColumns - BiosCursorColumn() + 1);
}

void ClearScreen() {
  BlankCells(1, 1, kScreenColumns * kScreenRows);
  BiosSetCursorPosition(1, 1);
}

Cell ReadCell(int column, int row) {
  if (!OnScreen(column, row)) return {' ', 0x07};
  BiosSetCursorPosition(column, row);
  const uint8_t* cell = ScreenCell(column, row);
  return {cell[0], cell[1]};
}

void ScrollBlock(int left, int top, int right, int bottom, ScrollDirection direction) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kScreenColumns);
  bottom = std::min(bottom, kScreenRows);
  if (left > right || top > bottom) return;
  if (direction == ScrollDirection::Up) {
    // Each row is read before it is overwritten; the opposite order would copy one row through the
    // whole block.
    for (int row = top; row < bottom; ++row) CopyRowPart(left, right, row + 1, row);
    BlankCells(left, bottom, right - left + 1);
  } else {
    for (int row = bottom; row > top; --row) CopyRowPart(left, right, row - 1, row);
    BlankCells(left, top, right - left + 1);
  }
}

bool KeyWaiting() { return BiosKeyWaiting(); }
uint8_t ReadKeyByte() { return BiosReadKeyByte(); }
DosDate ReadDate() { return DosGetDate(); }

DosTime ReadTime() { return DosGetTime(); }

void ResetConsoleForTest() { CurrentAttribute = 0x07; }

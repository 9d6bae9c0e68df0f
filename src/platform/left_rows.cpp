/*
 * Turns the top rows of a screen view into terminal text, writing a colour sequence only where the
 * attribute changes from one cell to the next.
 */
#include "platform/left_rows.h"

#include "platform/cp437.h"

std::string LeftRowsText(const ScreenView& view, int last_row, ColourDepth depth) {
  std::string out;
  if (last_row > kScreenRows) last_row = kScreenRows;
  for (int row = 0; row < last_row; ++row) {
    const uint8_t* cells = view.cells + row * kScreenColumns * 2;
    int length = kScreenColumns;
    while (length > 0) {
      const uint8_t ch = cells[(length - 1) * 2];
      const bool blank = ch == ' ' || ch == 0 || ch == 255;
      // Codes 0 and 255 also show as blanks; a blank in another attribute stays, since its
      // background may be visible.
      if (!blank || cells[(length - 1) * 2 + 1] != 0x07) break;
      --length;
    }
    int attribute = -1;
    for (int column = 0; column < length; ++column) {
      const uint8_t a = cells[column * 2 + 1];
      if (a != attribute) {
        out += SgrForAttribute(a, view.colours, depth);
        attribute = a;
      }
      AppendUtf8(out, Cp437Glyph(cells[column * 2]));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

/*
 * Checks the terminal text made from the top rows of a text screen. Each test starts from a View
 * of plain blanks, writes words into it with Put, then compares the whole string from
 * LeftRowsText, escape sequences included.
 */
#include "platform/left_rows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
constexpr Rgb kStandard[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

struct View {
  std::vector<uint8_t> cells = std::vector<uint8_t>(kScreenBytes);
  ScreenView view{};
  View() {
    for (int i = 0; i < kScreenBytes; i += 2) cells[i] = ' ', cells[i + 1] = 0x07;
    // This points into the object's own vector, so a copied View would still show the original's
    // cells.
    view.cells = cells.data();
    for (int i = 0; i < 16; ++i) view.colours[i] = kStandard[i];
  }
  void Put(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      // Columns and rows count from 1 and a cell is two bytes, so column 3 of row 2 starts at
      // (kScreenColumns + 2) * 2.
      const size_t at = ((row - 1) * kScreenColumns + column - 1 + i) * 2;
      cells[at] = static_cast<uint8_t>(text[i]);
      cells[at + 1] = attribute;
    }
  }
};
}  // namespace

TEST(LeftRows, RowsAsColouredTextWithTrailingBlanksCut) {
  View v;
  v.Put(1, 1, "Quorvel", 0x07);
  v.Put(3, 2, "ab", 0x1F);
  v.Put(5, 2, "  ", 0x1F);  // coloured blanks stay
  // Row 3 holds only plain blanks, yet it still yields a line.
  EXPECT_EQ(LeftRowsText(v.view, 3, ColourDepth::kAnsi16),
            "\x1b[0mQuorvel\x1b[0m\n"
            "\x1b[0m  \x1b[0;97;44mab  \x1b[0m\n"
            "\x1b[0m\n");
  EXPECT_EQ(LeftRowsText(v.view, 0, ColourDepth::kAnsi16), "");
}

// A record holding control bytes cannot drive the terminal: they leave as their glyphs.
TEST(LeftRows, ControlBytesLeaveAsGlyphs) {
  View v;
  v.Put(1, 1, "\x1b[2J\x07\x0d\x0a", 0x07);
  EXPECT_EQ(LeftRowsText(v.view, 1, ColourDepth::kNone), "\x1b[0m←[2J•♪◙\x1b[0m\n");
}

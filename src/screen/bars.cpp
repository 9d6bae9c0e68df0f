#include "screen/bars.h"

#include <algorithm>

#include "platform/presenter.h"
#include "screen/console.h"

namespace {
constexpr uint8_t kTitleAttribute = 0x30;
constexpr uint8_t kHelpAttribute = 0x6F;
constexpr uint8_t kBackgroundAttribute = 0x78;
constexpr const char* kPattern = "Quorvel & ";
// Rows 2 to 24 and row 25 up to column 60: the pattern never reaches the last cell, whose
// writing would scroll the screen.
constexpr int kPatternCells = 23 * 80 + 60;
// Longer texts would run past the bar; a help text of 79 would scroll the screen.
constexpr size_t kTitleMax = 79;
constexpr size_t kHelpMax = 78;
}  // namespace

void FillBackground() {
  const uint8_t saved = CurrentAttribute;
  CurrentAttribute = kBackgroundAttribute;
  MoveCursor(1, 2);
  const std::string pattern(kPattern);
  std::string cells;
  while (cells.size() < kPatternCells) cells += pattern;
  cells.resize(kPatternCells);
  WriteText(cells);
  ClearToLineEnd();
  CurrentAttribute = saved;
}

void ShowTitleBar(const std::string& title) {
  const uint8_t saved = CurrentAttribute;
  const std::string text = title.substr(0, kTitleMax);
  MoveCursor(1, 1);
  CurrentAttribute = kTitleAttribute;
  ClearToLineEnd();
  MoveCursor(std::max(1, 40 - static_cast<int>(text.size()) / 2), 1);
  WriteText(text);
  CurrentAttribute = saved;
}

void ShowHelpBar(const std::string& text) {
  const uint8_t saved = CurrentAttribute;
  MoveCursor(1, 25);
  CurrentAttribute = kHelpAttribute;
  ClearToLineEnd();
  // Appended rather than " " + substr: GCC 12 warns of an overlapping copy there (-Wrestrict).
  std::string shown = " ";
  shown.append(text, 0, kHelpMax);
  WriteText(shown);
  CurrentAttribute = saved;
}

void ShowProgressBar(const std::string& text) {
  ShowHelpBar(text);
  PresentScreen();
}

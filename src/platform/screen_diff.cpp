/*
 * Compares two screen buffers cell by cell, two bytes a cell, and gathers the differing cells of
 * each row into runs.
 */
#include "platform/screen_diff.h"

#include "platform/text_screen.h"

std::vector<CellRun> ChangedCells(const uint8_t* before, const uint8_t* after) {
  std::vector<CellRun> runs;
  for (int row = 0; row < kScreenRows; ++row) {
    const int base = row * kScreenColumns * 2;
    int column = 0;
    while (column < kScreenColumns) {
      auto same = [&](int c) {
        const int at = base + c * 2;
        return before[at] == after[at] && before[at + 1] == after[at + 1];
      };
      if (same(column)) {
        ++column;
        continue;
      }
      // A run stops at the row's end even if the next row starts changed; cells 3 to 5 differing
      // give {row, 3, 3}.
      const int start = column;
      while (column < kScreenColumns && !same(column)) ++column;
      runs.push_back({row, start, column - start});
    }
  }
  return runs;
}

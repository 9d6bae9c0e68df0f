#pragma once
// Which cells of the screen buffer differ from what the terminal shows, so that a refresh
// sends only those.
#include <cstdint>
#include <vector>

// Consecutive changed cells of one row, 0-based.
struct CellRun {
  int row;
  int column;
  int length;
};

// The runs of cells (character or attribute) in which after differs from before; both hold
// kScreenBytes.
std::vector<CellRun> ChangedCells(const uint8_t* before, const uint8_t* after);

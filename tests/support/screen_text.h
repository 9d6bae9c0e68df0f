#pragma once
// Expected screens written with the glyphs a user sees: "┌──┐" stands for the code page 437
// bytes 218 196 196 191. Only the line, arrow, shade and half-block glyphs are known; ASCII
// passes through. And the screen as it stood at a moment, kept to compare or read later.
#include <cstddef>
#include <string>
#include <string_view>

std::string Cp437(std::string_view utf8);

// The screen buffer's bytes as they stand: character, attribute, cell by cell.
std::string ScreenSnapshot();
// Where a cell's character stands in a snapshot; its attribute follows it.
size_t SnapshotOffset(int column, int row);
// The characters of width cells of row, from column on.
std::string SnapshotText(const std::string& snapshot, int column, int row, int width);

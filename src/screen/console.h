#pragma once
// Console operations: every screen output and key input of the system goes through these.
// Positions are 1-based, columns 1 to 80 and rows 1 to 25.
#include <cstdint>
#include <string>

#include "platform/clock.h"

// The attribute of all text output.
extern uint8_t CurrentAttribute;

// A position off the screen leaves the cursor where it is.
void MoveCursor(int column, int row);
int CursorColumn();
int CursorRow();
// Writes at the cursor in CurrentAttribute and moves on; 7 sounds the bell unwritten; 13, 10
// or the pair 13 10 go to column 1 of the next row; leaving row 25 scrolls the screen up.
void WriteText(const std::string& text);
// The end of a line: column 1 of the next row.
void WriteLineEnd();
void ClearToLineEnd();
void ClearScreen();

struct Cell {
  uint8_t character;
  uint8_t attribute;
};
// Moves the cursor to the cell and reads it; off the screen, a blank in 0x07 and no move.
Cell ReadCell(int column, int row);

enum class ScrollDirection { Up, Down };
void ScrollBlock(int left, int top, int right, int bottom, ScrollDirection direction);

bool KeyWaiting();
uint8_t ReadKeyByte();
DosDate ReadDate();
DosTime ReadTime();

void ResetConsoleForTest();

#pragma once
// The PC's colour text screen as the video BIOS keeps it: the 4000-byte buffer at B800,
// the cursor, the cursor shape, the mode, the palette and colour registers and the refresh
// switch. The system reads and writes this state; a presenter shows it when the system waits.
#include <array>
#include <cstdint>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

// One VGA colour register: red, green and blue levels 0 to 63.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The 4000 bytes: for each cell, row by row, the character byte then the attribute byte.
uint8_t* VideoBuffer();
// The two bytes of the cell at (column, row), 1-based; the caller keeps it on the screen.
inline uint8_t* ScreenCell(int column, int row) {
  return VideoBuffer() + ((row - 1) * kScreenColumns + (column - 1)) * 2;
}

// Cursor, 1-based, as the BIOS keeps it per page.
void BiosSetCursorPosition(int column, int row);
int BiosCursorColumn();
int BiosCursorRow();

// Cursor shape: start and end scan lines; bit 5 of the start line hides the cursor.
void BiosSetCursorShape(uint8_t start_line, uint8_t end_line);
bool BiosCursorHidden();

// Video mode 2 (and every other text mode we are asked for) clears the buffer to blanks in
// attribute 0x07 and homes the cursor.
void BiosSetVideoMode(uint8_t mode);
uint8_t BiosVideoMode();

void BiosSetColourRegister(int index, Rgb colour);
Rgb BiosColourRegister(int index);
void BiosSetPaletteRegister(int index, uint8_t colour_register);
uint8_t BiosPaletteRegister(int index);
// The colour shown for attribute colour index i: colour register (palette register i).
Rgb ShownColour(int index);

// Display refresh: while off, nothing new reaches the display.
void BiosSetRefresh(bool on);
bool BiosRefreshOn();

// Resets the screen state to what the machine has at power-on (for tests).
void ResetTextScreenForTest();

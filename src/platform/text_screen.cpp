/*
 * Keeps the text screen's whole state in file-level variables behind plain setters and getters;
 * nothing here draws or notifies anyone. Cells are changed directly through the pointer from
 * VideoBuffer, while cursor, mode and colours go through the Bios functions. A static object at
 * the end runs the reset before main. There is no locking.
 */
#include "platform/text_screen.h"

namespace {
uint8_t buffer[kScreenBytes];
int cursor_column = 1;
int cursor_row = 1;
uint8_t cursor_start = 6;
uint8_t cursor_end = 7;
uint8_t video_mode = 3;
Rgb colour_registers[256];
uint8_t palette_registers[16];
bool refresh_on = true;

// The colours a VGA card holds at power-on: its usual text palette in registers 0 to 15.
constexpr Rgb kPowerOnColours[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

void BlankBuffer() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    buffer[i] = ' ';
    buffer[i + 1] = 0x07;
  }
}
}  // namespace

uint8_t* VideoBuffer() { return buffer; }

// Stored as given, with no clamping to the 80 by 25 screen.
void BiosSetCursorPosition(int column, int row) {
  cursor_column = column;
  cursor_row = row;
}
int BiosCursorColumn() { return cursor_column; }
int BiosCursorRow() { return cursor_row; }

void BiosSetCursorShape(uint8_t start_line, uint8_t end_line) {
  cursor_start = start_line;
  cursor_end = end_line;
}
bool BiosCursorHidden() { return (cursor_start & 0x20) != 0; }

// Clears even when the mode is unchanged; cursor shape, palette, colours and refresh switch
// survive.
void BiosSetVideoMode(uint8_t mode) {
  video_mode = mode;
  BlankBuffer();
  cursor_column = 1;
  cursor_row = 1;
}
uint8_t BiosVideoMode() { return video_mode; }

void BiosSetColourRegister(int index, Rgb colour) {
  // Out-of-range values wrap instead of saturating: index 256 writes register 0, and level 64
  // becomes 0, not 63.
  colour_registers[index & 0xFF] = {static_cast<uint8_t>(colour.r & 63),
                                    static_cast<uint8_t>(colour.g & 63),
                                    static_cast<uint8_t>(colour.b & 63)};
}
Rgb BiosColourRegister(int index) { return colour_registers[index & 0xFF]; }
void BiosSetPaletteRegister(int index, uint8_t colour_register) {
  palette_registers[index & 15] = colour_register;
}
uint8_t BiosPaletteRegister(int index) { return palette_registers[index & 15]; }
// Only the outer index needs a mask: a palette register is a byte, so it cannot pass the 256
// colour registers.
Rgb ShownColour(int index) { return colour_registers[palette_registers[index & 15]]; }

void BiosSetRefresh(bool on) { refresh_on = on; }
bool BiosRefreshOn() { return refresh_on; }

void ResetTextScreenForTest() {
  BlankBuffer();
  cursor_column = 1;
  cursor_row = 1;
  cursor_start = 6;
  cursor_end = 7;
  video_mode = 3;
  // Registers 16 to 255 stay black until set.
  for (Rgb& c : colour_registers) c = Rgb{};
  for (int i = 0; i < 16; ++i) {
    colour_registers[i] = kPowerOnColours[i];
    // The power-on EGA-compatible mapping sends 6 to 20 and 8-15 to 56-63; the system always
    // sets i to i, so the identity is what matters here.
    palette_registers[i] = static_cast<uint8_t>(i);
  }
  refresh_on = true;
}

namespace {
// The state at program start is the power-on state.
struct PowerOn {
  // Overwrites whatever an earlier static initialiser stored here.
  PowerOn() { ResetTextScreenForTest(); }
} power_on;
}  // namespace

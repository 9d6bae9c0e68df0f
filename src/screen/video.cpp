#include "screen/video.h"

#include "platform/keyboard.h"
#include "platform/speaker.h"

// The program's own colours keep red in bit 0 and blue in bit 2 of the colour index.
const Rgb ProgramPalette[16] = {
    {0, 0, 0},    {31, 0, 0},   {0, 31, 0},   {31, 31, 0},  {0, 0, 31},   {31, 0, 31},
    {0, 31, 31},  {47, 47, 47}, {31, 31, 31}, {63, 0, 0},   {0, 63, 0},   {63, 63, 0},
    {0, 0, 63},   {63, 0, 63},  {0, 63, 63},  {63, 63, 63}};

// The usual VGA text colours, for the exit banner and the start-up error.
const Rgb StandardPalette[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

namespace {
constexpr uint8_t kTextMode80x25 = 2;
constexpr uint8_t kCursorHiddenStart = 0x20;
constexpr uint8_t kUnderlineStart = 6;
constexpr uint8_t kUnderlineEnd = 7;

void LoadColours(const Rgb (&palette)[16]) {
  for (int i = 0; i < 16; ++i) BiosSetColourRegister(i, palette[i]);
}
}  // namespace

// The mode switch comes first, as it may reset the colours loaded after it. With both palette bits
// set, the program's palette is loaded last and stays.
void SetScreenMode(uint8_t options) {
  if (options & ModeText) BiosSetVideoMode(kTextMode80x25);
  if (options & ModeStandardPalette) LoadColours(StandardPalette);
  if (options & ModeProgramPalette) LoadColours(ProgramPalette);
  // Whatever the mode switch left in the palette registers, index i shows colour register i.
  for (int i = 0; i < 16; ++i) BiosSetPaletteRegister(i, static_cast<uint8_t>(i));
}

void ScreenOff() { BiosSetRefresh(false); }
void ScreenOn() { BiosSetRefresh(true); }
void CursorOff() { BiosSetCursorShape(kCursorHiddenStart, 0); }
void CursorOn() { BiosSetCursorShape(kUnderlineStart, kUnderlineEnd); }
void Click() { SpeakerClick(); }
uint8_t ReadKeyNoEcho() { return BiosReadKeyByte(); }

uint8_t SwapNibbles(uint8_t attribute) {
  // Exchanges foreground and background: 0x27 becomes 0x72.
  return static_cast<uint8_t>(((attribute & 0xF0) >> 4) | ((attribute & 0x0F) << 4));
}

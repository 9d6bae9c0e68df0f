/*
 * Sets the text mode, its colours and the cursor's shape through BIOS calls, and supplies the text
 * helpers that the clock, the boxes and the date use. SetScreenMode takes its work as option bits
 * and does the steps in a fixed order. The text helpers keep no state and return new strings,
 * apart from PutTwoDigits, which writes into the caller's buffer.
 */
#include "screen/video.h"

#include <algorithm>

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

// Limits a wanted length to 0 to 255, so a negative n gives an empty text instead of a huge
// size_t.
int Capacity(int n) { return std::clamp(n, 0, 255); }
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

std::string NumberText(int32_t n) { return std::to_string(n); }

void PutTwoDigits(char* to, int n) {
  to[0] = static_cast<char>('0' + n % 100 / 10);
  to[1] = static_cast<char>('0' + n % 10);
}

std::string TwoDigits(int n) {
  std::string digits(2, '0');
  // The remainder is taken before the sign is turned, so even the lowest int does not overflow: -7
  // becomes 7 and gives "07".
  PutTwoDigits(digits.data(), n < 0 ? -(n % 100) : n);
  return digits;
}

std::string PadRight(const std::string& text, int n) {
  // A longer text is cut to n, so the result always has exactly the limited length and columns
  // stay aligned.
  std::string padded = text.substr(0, static_cast<size_t>(Capacity(n)));
  padded.resize(static_cast<size_t>(Capacity(n)), ' ');
  return padded;
}

std::string RepeatChar(char c, int n) { return std::string(static_cast<size_t>(Capacity(n)), c); }

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

uint8_t SwapNibbles(uint8_t attribute) {
  // Exchanges foreground and background: 0x27 becomes 0x72.
  return static_cast<uint8_t>(((attribute & 0xF0) >> 4) | ((attribute & 0x0F) << 4));
}

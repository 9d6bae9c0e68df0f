#pragma once
// Video mode and palettes, the dark screen, cursor shapes, the click, the DOS key input
// without echo, and the small text and attribute routines the system shares.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

constexpr uint8_t ModeText = 0x20;
constexpr uint8_t ModeProgramPalette = 0x40;
constexpr uint8_t ModeStandardPalette = 0x80;

extern const Rgb ProgramPalette[16];
extern const Rgb StandardPalette[16];

void SetScreenMode(uint8_t options);
void ScreenOff();
void ScreenOn();
void CursorOff();
void CursorOn();
void Click();
uint8_t ReadKeyNoEcho();

std::string NumberText(int32_t n);
// The last two decimal digits of n, with a leading zero below ten: 7 is "07", 1994 is "94".
std::string TwoDigits(int n);
// The last two digits of n >= 0 written at to[0] and to[1].
void PutTwoDigits(char* to, int n);
std::string PadRight(const std::string& text, int n);
std::string RepeatChar(char c, int n);
std::string UpperCase(const std::string& text);
// a to z as A to Z; every other character kept.
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Whether two texts are the same but for the case of a to z.
bool SameText(std::string_view a, std::string_view b);
uint8_t SwapNibbles(uint8_t attribute);

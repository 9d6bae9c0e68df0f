#pragma once
// Video mode and palettes, the dark screen, cursor shapes, the click, the DOS key input
// without echo, and the attribute routine the system shares.
#include <cstdint>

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

uint8_t SwapNibbles(uint8_t attribute);

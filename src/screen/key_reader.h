#pragma once
// The key reader behind every input loop, with the start-up notice and the menu's clock.
#include <cstdint>
#include <string>

// Key codes: 0xFF00 plus the character for an ordinary key, the bare scan code for an
// extended key.
constexpr uint16_t KeyEsc = 0xFF1B;
constexpr uint16_t KeyEnter = 0xFF0D;
constexpr uint16_t KeyTab = 0xFF09;
constexpr uint16_t KeyShiftTab = 0x000F;
constexpr uint16_t KeyCtrlEnter = 0xFF0A;
constexpr uint16_t KeyCtrlZ = 0xFF1A;
constexpr uint16_t KeyBackspace = 0xFF08;
constexpr uint16_t KeySpace = 0xFF20;
constexpr uint16_t KeyF1 = 0x003B;
constexpr uint16_t KeyF2 = 0x003C;
constexpr uint16_t KeyF3 = 0x003D;
constexpr uint16_t KeyHome = 0x0047;
constexpr uint16_t KeyUp = 0x0048;
constexpr uint16_t KeyPgUp = 0x0049;
constexpr uint16_t KeyLeft = 0x004B;
constexpr uint16_t KeyRight = 0x004D;
constexpr uint16_t KeyEnd = 0x004F;
constexpr uint16_t KeyDown = 0x0050;
constexpr uint16_t KeyPgDn = 0x0051;
constexpr uint16_t KeyDel = 0x0053;

extern bool NoticeShown;
extern bool ClockEnabled;

uint16_t ReadKeyCode();
void WaitTicks(int n);
std::string ClockText();
// Ticks from now until ClockText would give another text.
int TicksToClockChange();

void ResetKeyReaderForTest();

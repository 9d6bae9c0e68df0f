#pragma once
// The small modal windows that ask the user something, placed by the caller. Each leaves the
// screen, CurrentAttribute and the cursor position as it found them.
#include <cstdint>
#include <string>

// True for Y, y or Enter; false for N or n. No other key answers.
bool AskYesNo(uint8_t x, uint8_t y, const std::string& question);
// The typed text, up to 41 characters; empty after Esc.
std::string InputBox(uint8_t x, uint8_t y, const std::string& prompt);
// The edited text, up to 51 characters, starting from initial; empty after Esc.
std::string InputBoxWide(uint8_t x, uint8_t y, const std::string& initial,
                         const std::string& prompt);

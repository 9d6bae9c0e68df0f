#pragma once
// MessageBox (up to three lines and an OK button, closed by a key) and NoticeBox (the same
// without button, left on the screen and the screen stack for the caller to remove).
#include <cstdint>
#include <string>

struct MessageLines {
  std::string line[3];
  int count;  // 1 to 3
};
// Splits a message at its "~" into at most three lines.
MessageLines SplitMessage(const std::string& message);

void MessageBox(uint8_t x, uint8_t y, uint8_t w, const std::string& message);
void NoticeBox(uint8_t x, uint8_t y, uint8_t w, const std::string& message);

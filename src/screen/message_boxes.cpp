#include "screen/message_boxes.h"

#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace {

constexpr uint8_t kBodyAttribute = 0x27;
constexpr uint8_t kBandAttribute = 0x47;
constexpr uint8_t kHeaderAttribute = 0x43;
constexpr uint8_t kFooterAttribute = 0x05;
constexpr uint8_t kButtonAttribute = 0x75;
constexpr uint8_t kButtonShadowAttribute = 0x20;

// Takes the text up to the next "~" off the front of rest.
std::string TakeLine(std::string& rest) {
  const size_t tilde = rest.find('~');
  std::string line = rest.substr(0, tilde);
  rest = tilde == std::string::npos ? std::string() : rest.substr(tilde + 1);
  return line.substr(0, 80);
}

// Splits, clears the cursor, saves the screen and draws the body of height lines + extra.
MessageLines OpenBox(uint8_t x, uint8_t y, uint8_t& w, const std::string& message, int extra) {
  CursorOff();
  const MessageLines lines = SplitMessage(message);
  SaveScreen();
  for (const std::string& line : lines.line)
    if (line.size() + 1 >= w) w = static_cast<uint8_t>(line.size() + 2);
  DrawBox(x, y, w, static_cast<uint8_t>(lines.count + extra), kBodyAttribute, kBandAttribute,
          kHeaderAttribute, kFooterAttribute, "", "", "", BoxTitle | BoxShadow | BoxBand);
  return lines;
}

void WriteLines(uint8_t x, uint8_t y, const MessageLines& lines) {
  CurrentAttribute = kBodyAttribute;
  for (int i = 0; i < 3; ++i) WriteCells(x + 1, y + 2 + i, lines.line[i], CurrentAttribute);
}

}  // namespace

MessageLines SplitMessage(const std::string& message) {
  std::string rest = message;
  if (rest.empty() || rest.back() != '~') rest += '~';
  MessageLines lines{};
  lines.line[0] = TakeLine(rest);
  // What is left always ends in "~", so fewer than two characters hold no further line.
  if (rest.size() >= 2) lines.line[1] = TakeLine(rest);
  if (rest.size() >= 2) lines.line[2] = TakeLine(rest);
  // An empty second line still counts when a third follows it.
  lines.count = !lines.line[2].empty() ? 3 : !lines.line[1].empty() ? 2 : 1;
  return lines;
}

void MessageBox(uint8_t x, uint8_t y, uint8_t w, const std::string& message) {
  const MessageLines lines = OpenBox(x, y, w, message, 5);
  CurrentAttribute = kButtonAttribute;
  DrawButton(static_cast<uint8_t>(x + w / 2 - 2), static_cast<uint8_t>(y + lines.count + 3), 6,
             kButtonShadowAttribute, "OK");
  WriteLines(x, y, lines);
  // The whole key press closes the box: an extended key's scan code left waiting would reach
  // the next reader as a typed character.
  if (ReadKeyByte() == 0) ReadKeyByte();
  RestoreScreen();
  CursorOn();
}

void NoticeBox(uint8_t x, uint8_t y, uint8_t w, const std::string& message) {
  const MessageLines lines = OpenBox(x, y, w, message, 3);
  WriteLines(x, y, lines);
}

#include "print/printout.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

constexpr int kBoxWidth = 55;
constexpr int kBoxHeight = 7;
constexpr uint8_t kTopAttribute = 0x40;
constexpr uint8_t kBodyAttribute = 0x27;
constexpr uint8_t kButtonAttribute = 0x6F;
constexpr uint8_t kButtonShadowAttribute = 0x20;
constexpr int kButtonWidth = 7;
constexpr int kKeyEsc = 27;

// The caption as its button shows it, centred in the face; a caption the face cannot centre
// is left off.
std::string ButtonText(const std::string& caption) {
  return caption.size() >= 3 && caption.size() <= 6 ? caption : "";
}

char KeyOf(const std::string& caption, size_t position) {
  return caption.size() > position ? caption[position] : '\0';
}

}  // namespace

char PrinterChoiceBox(uint8_t x, uint8_t y, const std::string& prompt, const std::string& help,
                      const std::string& caption1, const std::string& caption2,
                      const std::string& caption3) {
  CursorOff();
  SaveScreen();
  ShowHelpBar(help);

  const std::string blank(kBoxWidth, ' ');
  WriteCells(x, y, blank, kTopAttribute);
  for (int row = y + 1; row < y + kBoxHeight; ++row) WriteCells(x, row, blank, kBodyAttribute);
  WriteCells(x + 27 - static_cast<int>(prompt.size()) / 2, y + 2, prompt, kBodyAttribute);
  DrawShadow(x, y, kBoxWidth, kBoxHeight);

  const uint8_t saved = CurrentAttribute;
  CurrentAttribute = kButtonAttribute;
  DrawButton(x + 10, y + 4, kButtonWidth, kButtonShadowAttribute, ButtonText(caption1));
  DrawButton(x + 24, y + 4, kButtonWidth, kButtonShadowAttribute, ButtonText(caption2));
  DrawButton(x + 37, y + 4, kButtonWidth, kButtonShadowAttribute, ButtonText(caption3));
  CurrentAttribute = saved;

  const char keys[] = {KeyOf(caption1, 3), KeyOf(caption2, 3), KeyOf(caption3, 0)};
  char answer = 0;
  while (answer == 0) {
    const uint8_t byte = ReadKeyNoEcho();
    if (byte == 0) {
      // An extended key is no answer; its scan code is taken with it, or a scan code that
      // happens to be "1" or "2" would choose a printer.
      ReadKeyNoEcho();
      continue;
    }
    const char key = UpperChar(static_cast<char>(byte));
    if (byte == kKeyEsc) answer = static_cast<char>(kKeyEsc);
    for (char k : keys)
      if (k != '\0' && key == k) answer = key;
  }

  RestoreScreen();
  CursorOn();
  return answer;
}

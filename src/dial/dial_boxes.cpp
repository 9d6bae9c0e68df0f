#include "dial/dial_boxes.h"

#include <cstdint>

#include "forms/prompts.h"
#include "screen/bars.h"
#include "screen/message_boxes.h"

namespace {

constexpr const char* kPickUp = "           Pick up phone...~Hit Enter when dialing is finished.";

}  // namespace

std::string DialableText(const std::string& text) {
  // Numbers come from the book, which may have been imported from anywhere: a CR or other
  // control character would end the dial command and start a modem command of its own.
  std::string clean;
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32 && byte != 127) clean += c;
  }
  return clean;
}

std::string AskNumberToDial(const std::string& number) {
  ShowHelpBar("Edit the number (if necessary) and hit enter.  Hit Esc to cancel.");
  return DialableText(InputBoxWide(5, 5, "1 " + number, "Phone number to dial:"));
}

void ShowPickUpPhone() { MessageBox(5, 5, 0, kPickUp); }

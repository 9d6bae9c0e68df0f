// Placeholder so the layers above link while this module is being written.
#include "entry/prompts.h"

bool AskYesNo(uint8_t, uint8_t, const std::string&) { return false; }
std::string InputBox(uint8_t, uint8_t, const std::string&) { return {}; }
std::string InputBoxWide(uint8_t, uint8_t, const std::string& initial, const std::string&) {
  return initial;
}

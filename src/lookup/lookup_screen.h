#pragma once
// The lookup screen: one typed text, taken by its length as a state, an area code or a ZIP
// code, answered with one sentence in a message box.
#include <cstdint>
#include <string>

// The main menu's "Look Up Area and Zip Codes".
void LookupCommand();

// What the screen answers to a typed text (upper-cased here). show is false where the text
// asks nothing (empty, one character, a ZIP that is not a number); help is empty where the
// help bar keeps the screen's own text.
struct LookupAnswer {
  bool show = false;
  std::string message;
  uint8_t min_width = 0;
  std::string help;
};
LookupAnswer AnswerLookup(const std::string& typed);

// "305, 407, 813 and 904" from "305407813904"; "(Not found)" when there are none.
std::string AreaCodeList(const std::string& codes);

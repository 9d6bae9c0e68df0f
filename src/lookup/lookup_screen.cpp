/*
 * Answers one typed text with one sentence. LookupCommand draws the screen, reads the text and
 * hands it to AnswerLookup, which upper-cases it and chooses the kind of question by its length
 * alone. StateAnswer, AreaCodeAnswer and ZipAnswer then build a LookupAnswer without touching the
 * screen, and LookupCommand shows it unless show is false.
 */
#include "lookup/lookup_screen.h"

#include "config/ini_file.h"
#include "forms/prompts.h"
#include "lookup/area_codes.h"
#include "lookup/zip_database.h"
#include "screen/bars.h"
#include "screen/message_boxes.h"
#include "text/text_helpers.h"

namespace {

constexpr const char* kPrompt = "Enter the State, Area Code or Zip Code";
constexpr const char* kHelp =
    "Enter State (\"FL\"), Area Code (\"904\") or Zip Code (\"32241\").  Esc to quit.";
constexpr const char* kAreaCodeHelp =
    "Press any key to quit.   Area Codes are valid as of April 1993.";
constexpr size_t kZipKeyLength = 5;
constexpr uint8_t kAreaCodeMessageWidth = 36;

LookupAnswer StateAnswer(const std::string& key) {
  const std::string codes = AreaCodesForState(key);
  const std::string list = AreaCodeList(codes);
  const std::string quoted = "\"" + key + "\"";
  LookupAnswer answer{true, "", 0, kAreaCodeHelp};
  // One code makes a list of 3 characters and two make 11 ("305 and 407"), so a limit of 4 tells
  // singular from plural.
  answer.message = list.size() > 4 ? "The Area Codes for " + quoted + " are~" + list + "."
                                   : "The Area Code for " + quoted + " is " + list + ".";
  return answer;
}

LookupAnswer AreaCodeAnswer(const std::string& key) {
  std::string state = StateForAreaCode(key);
  if (state.empty()) state = "(Not Found)";
  return {true, "The State for Area Code " + key + " is: " + state, kAreaCodeMessageWidth,
          kAreaCodeHelp};
}

LookupAnswer ZipAnswer(const std::string& typed_key) {
  // 12345-6789 is looked up, and shown, as 12345.
  const std::string key = typed_key.substr(0, kZipKeyLength);
  int32_t zip = 0;
  // A key that does not parse as a number returns the default answer, whose show is false, so no
  // box appears.
  if (!IniParseInteger(key, zip)) return {};
  std::string city, state;
  LookupAnswer answer{true, "", 0, ""};
  if (LookupZip(zip, city, state))
    answer.message = "The City and State for Zip Code " + key + " is~" + city + ", " + state + ".";
  else
    answer.message = "The Zip Code " + key + " was not found, but the state~is " + state +
                     " and the city is near " + city + ".";
  return answer;
}

}  // namespace

std::string AreaCodeList(const std::string& codes) {
  if (codes.empty()) return "(Not found)";
  std::string list;
  for (size_t position = 1; position <= codes.size(); ++position) {
    list += codes[position - 1];
    // True when at most one code follows. For "305407813" (size 9), position 3 gives 7 > 9, false,
    // so a comma; position 6 gives 10 > 9, so " and ". The last code gets " and " too, whose 5
    // characters are cut off below.
    if (position % 3 == 0) list += position + 4 > codes.size() ? " and " : ", ";
  }
  // The separator after the last code.
  list.resize(list.size() >= 5 ? list.size() - 5 : 0);
  return list;
}

LookupAnswer AnswerLookup(const std::string& typed) {
  const std::string key = UpperCase(typed);
  switch (key.size()) {
    case 0:
    case 1: return {};
    case 2: return StateAnswer(key);
    case 3: return AreaCodeAnswer(key);
    default: return ZipAnswer(key);
  }
}

void LookupCommand() {
  FillBackground();
  ShowHelpBar(kHelp);
  ShowTitleBar("Area Code, State and Zip Code Lookup");
  const LookupAnswer answer = AnswerLookup(InputBox(5, 5, kPrompt));
  if (!answer.show) return;
  if (!answer.help.empty()) ShowHelpBar(answer.help);
  MessageBox(5, 5, answer.min_width, answer.message);
}

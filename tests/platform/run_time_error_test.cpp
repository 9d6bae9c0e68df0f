#include "platform/run_time_error.h"

#include <gtest/gtest.h>

namespace {

TEST(PrintableText, ControlCharactersBecomeQuestionMarksAndALongTextIsCut) {
  struct Case {
    std::string text;
    size_t most;
    std::string shown;
  } cases[] = {
      {"X-\x1b[31mRED", std::string::npos, "X-?[31mRED"},
      {"bell\a del\x7f nul" + std::string(1, '\0'), std::string::npos, "bell? del? nul?"},
      // C1 controls as UTF-8 and as bytes of their own; other characters stay as they are.
      {"\xc2\x9b" "2J \x9b" "2J \xc3\xab \xe6\x9d\x8e \xe9", std::string::npos, "?2J ?2J \xc3\xab \xe6\x9d\x8e \xe9"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      // Never cut inside a character.
      {"abcde\xc3\xab", 6, "abcde..."},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.text, c.most), c.shown) << c.text;
}

}  // namespace

/*
 * Checks the number, padding, case and comparison helpers at the edges of their ranges.
 */
#include "text/text_helpers.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

namespace {

TEST(TextUtilities, NumberTextAndTwoDigits) {
  // INT32_MIN has no positive counterpart in 32 bits, so negating it before printing would
  // overflow.
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"}, {-7, "-7"}, {42, "42"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(NumberText(n), text);

  // Only the last two digits stay: 1994 gives 94 and 100 gives 00.
  const std::pair<int, std::string> two_digits[] = {
      {0, "00"}, {7, "07"}, {59, "59"}, {100, "00"}, {1994, "94"}, {2007, "07"}};
  for (const auto& [n, text] : two_digits) EXPECT_EQ(TwoDigits(n), text) << n;
}

TEST(TextUtilities, PadRightAndRepeatChar) {
  const struct {
    std::string text;
    int n;
    std::string padded;
  } cases[] = {{"Hello", 8, "Hello   "}, {"Hello", 3, "Hel"}, {"Hello", 0, ""},
               {"", 2, "  "},        {"Hello", 5, "Hello"}, {"Hello", -1, ""}};
  for (const auto& c : cases) EXPECT_EQ(PadRight(c.text, c.n), c.padded) << c.n;
  EXPECT_EQ(PadRight("", 300).size(), 255u);

  EXPECT_EQ(RepeatChar('-', 4), "----");
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar(static_cast<char>(196), 300), std::string(255, static_cast<char>(196)));
}

TEST(TextUtilities, UpperCaseTouchesOnlyAToZ) {
  // '@', '`' and '{' border the letter ranges in ASCII, so a bound off by one shows here.
  EXPECT_EQ(UpperCase(std::string("az{\x84@`Mm9", 9)), std::string("AZ{\x84@`MM9", 9));
}

TEST(TextUtilities, SameTextIgnoresOnlyTheCaseOfAToZ) {
  EXPECT_TRUE(SameText("Tel;Type=Cell", "TEL;TYPE=CELL"));
  EXPECT_FALSE(SameText("TEL", "TELX"));
  EXPECT_FALSE(SameText(std::string("\x84"), std::string("\x8E")));  // a-umlaut and A-umlaut
  // These two differ by 0x20, just as 'A' and 'a' do, so blind bit masking would match them.
  EXPECT_FALSE(SameText("[", "{"));
}

}  // namespace

#include "interchange/text_codec.h"

#include <iterator>
#include <string>

#include "support/qvl_test.h"

namespace {

// PlainAscii looks at words of eight bytes and at the last eight again: a byte out of range
// must be caught at every place, in texts shorter than a word, of whole words and between.
TEST(TextCodecTest, PlainAsciiCatchesAnyByteOutOfRangeAtAnyPlace) {
  for (size_t length = 1; length <= 24; ++length) {
    EXPECT_TRUE(PlainAscii(std::string(length, ' ')));
    EXPECT_TRUE(PlainAscii(std::string(length, '~')));
    for (size_t at = 0; at < length; ++at)
      for (const char bad : {'\0', '\x1F', '\x7F', '\x80', '\xC3', '\xFF'}) {
        std::string text(length, at % 2 == 0 ? ' ' : '~');  // the edges of the range around it
        text[at] = bad;
        EXPECT_FALSE(PlainAscii(text)) << "byte " << int(static_cast<unsigned char>(bad)) << " at " << at << " of "
                                       << length;
      }
  }
  EXPECT_TRUE(PlainAscii(""));
}

// A character outside code page 437 becomes the nearest inside it where there is one, and
// "?" where there is none; either way the count says so.
TEST(TextCodecTest, ACharacterOutsideCodePage437BecomesTheNearestOne) {
  const struct {
    const char* utf8;
    const char* cp437;
    int64_t near_letters, replaced;
  } cases[] = {
      {"\xC5\x81ukasz", "Lukasz", 1, 0},                           // Ł: its bare letter
      {"Erd\xC5\x91s \xC5\x90z \xC5\xB1r", "Erd\x94s \x99z \x81r", 3, 0},  // ő Ő ű: the diaeresis
      {"Nguy\xE1\xBB\x85n", "Nguy\x88n", 1, 0},                   // ễ: ê keeps the circumflex
      {"\xC8\x98tef\xC4\x83nescu", "Stefanescu", 2, 0},          // Ș ă
      {"\xC3\x98rsted Dvo\xC5\x99\xC3\xA1k", "Orsted Dvor\xA0k", 2, 0},  // Ø ř; á is its own
      {"O\xE2\x80\x99" "Brien \xE2\x80\x9CJr\xE2\x80\x9D \xE2\x80\x93 1", "O'Brien \"Jr\" - 1", 4, 0},
      {"\xEF\xBC\x90\xEF\xBC\x93-\xEF\xBC\xA1", "03-A", 3, 0},   // full-width forms
      {"\xE6\x9D\x8E \xD0\x96 \xE2\x82\xAC", "? ? ?", 0, 3},        // 李 Ж €: none near
  };
  for (const auto& c : cases) {
    std::string out;
    int64_t replaced = 0, near_letters = 0;
    ASSERT_TRUE(AppendAsCp437(out, c.utf8, Charset::Utf8, replaced, &near_letters)) << c.utf8;
    EXPECT_EQ(out, c.cp437) << c.utf8;
    EXPECT_EQ(near_letters, c.near_letters) << c.utf8;
    EXPECT_EQ(replaced, c.replaced) << c.utf8;
  }
}

// The table is in order (it is searched), and each character's nearest has a byte.
TEST(TextCodecTest, TheNearestLettersTableIsInOrderAndLeadsIntoCodePage437) {
  static constexpr struct {
    char16_t from, to;
  } kTable[] = {
#include "interchange/nearest_letters.inc"
  };
  for (size_t i = 0; i < std::size(kTable); ++i) {
    const int from = kTable[i].from;
    if (i > 0) {
      EXPECT_LT(kTable[i - 1].from, from) << i;
    }
    EXPECT_LT(Cp437ByteFor(from), 0) << std::hex << from;
    EXPECT_GE(Cp437ByteFor(kTable[i].to), 0) << std::hex << from;
    EXPECT_EQ(NearestCp437Byte(from), Cp437ByteFor(kTable[i].to)) << std::hex << from;
  }
}

}  // namespace

#include "interchange/text_codec.h"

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

}  // namespace

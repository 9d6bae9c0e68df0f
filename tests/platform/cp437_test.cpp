#include "platform/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  // 0 and 255 are left out because both show as a blank, which maps back to 32. The no-break space
  // is what maps to 255, and a character without a byte gives -1.
  for (int b = 1; b < 255; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(Cp437ByteOf(Cp437Glyph(static_cast<uint8_t>(b))), b);
  }
  EXPECT_EQ(Cp437Glyph(0), U' ');
  EXPECT_EQ(Cp437Glyph(255), U' ');
  EXPECT_EQ(Cp437ByteOf(U'\u00A0'), 255);
  EXPECT_EQ(Cp437ByteOf(U'€'), -1);
}

TEST(Cp437, NoByteShowsAsAControlCode) {
  for (int b = 0; b < 256; ++b) {
    const char32_t g = Cp437Glyph(static_cast<uint8_t>(b));
    // Ruled out are the codes below 32, 127, and the second control range from 0x80 to 0x9F.
    EXPECT_TRUE(g >= 32 && g != 127 && (g < 0x80 || g >= 0xA0)) << b;
  }
}

TEST(Cp437, GlyphsTheSystemDrawsWith) {
  const struct {
    uint8_t byte;
    const char* utf8;
  } cases[] = {{24, "↑"}, {25, "↓"}, {26, "→"}, {27, "←"}, {30, "▲"}, {31, "▼"},
               {1, "☺"},  {127, "⌂"}, {0xB0, "░"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDB, "█"},
               {0x82, "é"}, {0xE1, "ß"}, {0xFE, "■"}, {'A', "A"}};
  for (const auto& c : cases) {
    std::string s;
    AppendUtf8(s, Cp437Glyph(c.byte));
    EXPECT_EQ(s, c.utf8) << int{c.byte};
  }
}

// The whole code page, a row of 16 bytes a line, as its chart draws it: the control codes'
// glyphs, ASCII, the letters and signs, the box drawing and the Greek and mathematical signs.
// 0 and 255 (NUL and the no-break space) are blanks.
TEST(Cp437, EveryByteShowsTheCodePagesGlyph) {
  const char* const kRows[16] = {
      " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼", " !\"#$%&'()*+,-./", "0123456789:;<=>?",
      "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno", "pqrstuvwxyz{|}~⌂",
      "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
      "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
  };
  for (int row = 0; row < 16; ++row) {
    std::string shown;
    for (int b = row * 16; b < row * 16 + 16; ++b)
      AppendUtf8(shown, Cp437Glyph(static_cast<uint8_t>(b)));
    EXPECT_EQ(shown, kRows[row]) << "bytes " << row * 16 << " to " << row * 16 + 15;
  }
}

TEST(Cp437, TextAsGlyphsIsTheScreensGlyphs) {
  // Every byte, alone and between runs of ASCII, comes out as the glyph the screen shows.
  std::string all, expected;
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    AppendUtf8(expected, Cp437Glyph(static_cast<uint8_t>(b)));
  }
  const std::string mixed = "ab" + all + "cd";
  // The text already in the string must stay, since the function appends.
  std::string out = "kept ";
  AppendGlyphsUtf8(out, reinterpret_cast<const uint8_t*>(mixed.data()), mixed.size());
  EXPECT_EQ(out, "kept ab" + expected + "cd");

  // One byte that is not printable ASCII, anywhere among plain ones, is never taken as plain.
  for (const int b : {0, 13, 31, 127, 128, 255})
    for (size_t length : {1, 7, 8, 9, 17})
      for (size_t at = 0; at < length; ++at) {
        // The odd byte takes every position in texts just below, at and above eight bytes, so one
        // overlooked at the edge of a block or in the remainder would show.
        std::string text(length, ' ');
        text[at] = static_cast<char>(b);
        std::string glyphs;
        AppendGlyphsUtf8(glyphs, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::string glyph;
        AppendUtf8(glyph, Cp437Glyph(static_cast<uint8_t>(b)));
        EXPECT_EQ(glyphs, std::string(at, ' ') + glyph + std::string(length - at - 1, ' '))
            << b << " at " << at << " of " << length;
      }
}

#include "platform/cp437.h"

#include <array>
#include <cstring>

namespace {
// 0 to 31 and 127 show the glyphs the PC's character generator draws for them.
constexpr char16_t kLow[33] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char16_t kHigh[129] =
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
static_assert(sizeof(kLow) / sizeof(kLow[0]) == 33 && sizeof(kHigh) / sizeof(kHigh[0]) == 129);

// Whether every byte is printable ASCII (32 to 126), eight bytes at a time: a byte of 127 sets
// its high bit when 1 is added, one below 32 when 32 is taken away, one of 128 or more has it
// already. Only a byte that is caught itself carries or borrows into the next, so the answer
// is exact.
bool PlainAscii(const uint8_t* text, size_t length) {
  if (length < 8) {
    bool plain = true;
    for (size_t i = 0; i < length; ++i) plain &= static_cast<uint8_t>(text[i] - 32) < 95;
    return plain;
  }
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  uint64_t word, caught = 0;
  for (size_t i = 0; length - i > 8; i += 8) {
    std::memcpy(&word, text + i, 8);
    caught |= word | (word + kOnes) | (word - 32 * kOnes);
  }
  std::memcpy(&word, text + length - 8, 8);  // the last eight, some of them seen already
  caught |= word | (word + kOnes) | (word - 32 * kOnes);
  return (caught & kHighs) == 0;
}

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte == 127) return U'⌂';
  if (byte < 127) return byte;
  return kHigh[byte - 128];
}

int Cp437ByteOf(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  if (ch == U'\u00A0') return 255;
  // Typing is rare and the table small: a scan costs nothing worth a map.
  for (int b = 1; b < 255; ++b)
    if (b != 32 && Cp437Glyph(static_cast<uint8_t>(b)) == ch) return b;
  return -1;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

char* PutGlyphsUtf8(char* at, const uint8_t* text, size_t length) {
  // Most fields are plain ASCII, their own glyphs: a look at the bytes, then one copy.
  if (PlainAscii(text, length)) {
    std::memcpy(at, text, length);
    return at + length;
  }
  // Each glyph's UTF-8 is made once, for the many bytes a printout maps.
  struct Encoded {
    char bytes[kGlyphBytes];
    uint8_t size;
  };
  static const std::array<Encoded, 256> table = [] {
    std::array<Encoded, 256> t{};
    for (int b = 0; b < 256; ++b) {
      std::string s;
      AppendUtf8(s, Cp437Glyph(static_cast<uint8_t>(b)));
      s.copy(t[b].bytes, sizeof t[b].bytes);
      t[b].size = static_cast<uint8_t>(s.size());
    }
    return t;
  }();
  for (size_t i = 0; i < length; ++i) {
    const Encoded& e = table[text[i]];
    std::memcpy(at, e.bytes, sizeof e.bytes);
    at += e.size;
  }
  return at;
}

void AppendGlyphsUtf8(std::string& out, const uint8_t* text, size_t length) {
  const size_t start = out.size();
  out.resize(start + kGlyphBytes * length);
  char* end = PutGlyphsUtf8(out.data() + start, text, length);
  out.resize(static_cast<size_t>(end - out.data()));
}

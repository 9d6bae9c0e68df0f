#include "platform/cp437.h"

#include <array>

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

void AppendGlyphsUtf8(std::string& out, const uint8_t* text, size_t length) {
  // A printout is mostly ASCII and maps every byte it has: each glyph's bytes are made once.
  struct Encoded {
    char bytes[3];  // every glyph lies below U+10000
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
  size_t i = 0;
  while (i < length) {
    size_t run = i;  // printable ASCII is its own glyph: a run of it goes at once
    while (run < length && text[run] >= 32 && text[run] < 127) ++run;
    out.append(reinterpret_cast<const char*>(text + i), run - i);
    if (run == length) break;
    const Encoded& e = table[text[run]];
    out.append(e.bytes, e.size);
    i = run + 1;
  }
}

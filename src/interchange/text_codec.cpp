#include "interchange/text_codec.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/cp437.h"
#include "text/text_helpers.h"

namespace {

// Every glyph below this lies in the table; the highest is U+266B (byte 14).
constexpr char32_t kGlyphLimit = 0x2670;

// The byte of each glyph, built once from the screen's own table so the two never differ.
const std::array<int16_t, kGlyphLimit>& ByteTable() {
  static const std::array<int16_t, kGlyphLimit> table = [] {
    std::array<int16_t, kGlyphLimit> t;
    t.fill(-1);
    for (int b = 255; b >= 1; --b) {
      const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(b));
      if (glyph < kGlyphLimit) t[glyph] = static_cast<int16_t>(b);
    }
    // Byte 0 and byte 32 both show as a blank; a blank is byte 32. 255 is the no-break space.
    t[U' '] = 32;
    t[U'\u00A0'] = 255;
    return t;
  }();
  return table;
}

// Windows-1252's characters at 0x80 to 0x9F; 0 where it has none.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character of a byte of Latin-1 or Windows-1252.
char32_t SingleByteCharacter(char c, Charset charset) {
  const uint8_t b = static_cast<uint8_t>(c);
  if (charset != Charset::Windows1252 || b < 0x80 || b >= 0xA0) return b;
  return kWindows1252High[b - 0x80] != 0 ? kWindows1252High[b - 0x80] : U'\uFFFD';
}

// Characters outside code page 437 and the nearest character inside it, in the order of the
// first.
struct NearLetter {
  char16_t from, to;
};
constexpr NearLetter kNearLetters[] = {
#include "interchange/nearest_letters.inc"
};

void PutCharacter(std::string& out, char32_t ch, int64_t& replaced, int64_t* near_letters) {
  if (ch == '\t' || ch == '\n' || ch == '\r') {
    out += ' ';
    return;
  }
  int b = Cp437ByteFor(ch);
  if (b < 0 && (b = NearestCp437Byte(ch)) >= 0 && near_letters != nullptr) ++*near_letters;
  if (b < 0) {
    out += '?';
    ++replaced;
  } else {
    out += static_cast<char>(b);
  }
}

// The next character of UTF-8 text at i, moving i past it; false at a malformed sequence
// (overlong forms, surrogates and values past U+10FFFF included).
bool NextUtf8(std::string_view text, size_t& i, char32_t& ch) {
  const uint8_t lead = static_cast<uint8_t>(text[i]);
  size_t extra;
  char32_t min;
  if (lead < 0x80) {
    ch = lead;
    ++i;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, ch = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, ch = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, ch = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (text.size() - i <= extra) return false;  // cut short by the end of the text
  for (size_t k = 1; k <= extra; ++k) {
    const uint8_t c = static_cast<uint8_t>(text[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    ch = (ch << 6) | (c & 0x3F);
  }
  if (ch < min || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

}  // namespace

int Cp437ByteFor(char32_t ch) { return ch < kGlyphLimit ? ByteTable()[ch] : -1; }

int NearestCp437Byte(char32_t ch) {
  const auto* const end = std::end(kNearLetters);
  const auto* const at = std::lower_bound(std::begin(kNearLetters), end, ch,
                                          [](const NearLetter& n, char32_t c) { return n.from < c; });
  return at != end && at->from == ch ? Cp437ByteFor(at->to) : -1;
}

void AppendCp437AsUtf8(std::string& out, const uint8_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = text[i];
    if (b >= 32 && b < 127) {
      size_t stop = i + 1;  // a run of ASCII at once
      while (stop < length && text[stop] >= 32 && text[stop] < 127) ++stop;
      out.append(reinterpret_cast<const char*>(text + i), stop - i);
      i = stop - 1;
    } else if (b == 255)
      AppendUtf8(out, U'\u00A0');  // the screen shows it as a blank; outside it is the no-break space
    else
      AppendUtf8(out, b == 0 ? U' ' : Cp437Glyph(b));
  }
}

bool CharsetNamed(std::string_view name, Charset& charset) {
  struct Name {
    const char* name;
    Charset charset;
  };
  static constexpr Name kNames[] = {
      {"UTF-8", Charset::Utf8},          {"UTF8", Charset::Utf8},
      {"US-ASCII", Charset::Utf8},       {"ASCII", Charset::Utf8},
      {"ISO-8859-1", Charset::Latin1},   {"ISO8859-1", Charset::Latin1},
      {"LATIN1", Charset::Latin1},       {"WINDOWS-1252", Charset::Windows1252},
      {"CP1252", Charset::Windows1252},  {"IBM437", Charset::Cp437},
      {"CP437", Charset::Cp437},
  };
  for (const Name& n : kNames)
    if (SameText(name, n.name)) {
      charset = n.charset;
      return true;
    }
  return false;
}

bool AppendAsCp437(std::string& out, std::string_view text, Charset charset, int64_t& replaced,
                   int64_t* near_letters) {
  switch (charset) {
    case Charset::Cp437:
      out.append(text);
      return true;
    case Charset::Latin1:
    case Charset::Windows1252:
      for (const char c : text) PutCharacter(out, SingleByteCharacter(c, charset), replaced, near_letters);
      return true;
    case Charset::Utf8:
      if (PlainAscii(text)) {  // as most texts are: their own code page 437
        out.append(text);
        return true;
      }
      break;
  }
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b >= 32 && b < 127) {  // the common case: a run of ASCII at once, without a decode
      size_t stop = i + 1;
      while (stop < text.size() && static_cast<uint8_t>(text[stop]) >= 32 && static_cast<uint8_t>(text[stop]) < 127)
        ++stop;
      out.append(text, i, stop - i);
      i = stop;
      continue;
    }
    char32_t ch;
    if (!NextUtf8(text, i, ch)) return false;
    PutCharacter(out, ch, replaced, near_letters);
  }
  return true;
}

bool AppendAsUtf8(std::string& out, std::string_view text, Charset charset) {
  switch (charset) {
    case Charset::Cp437:
      AppendCp437AsUtf8(out, text);
      return true;
    case Charset::Latin1:
    case Charset::Windows1252:
      for (const char c : text) AppendUtf8(out, SingleByteCharacter(c, charset));
      return true;
    case Charset::Utf8:
      break;
  }
  for (size_t i = 0; i < text.size();) {
    char32_t ch;
    if (!NextUtf8(text, i, ch)) return false;
  }
  out.append(text);
  return true;
}

#pragma once
// Texts between the book's code page 437 and the UTF-8 (or older character sets) of the files
// other programs read and write.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Appends the code page 437 bytes as UTF-8, each byte as the glyph the screen shows for it
// (255 as the no-break space), so that every byte but 0 comes back as itself. Byte 0 has no
// glyph of its own: it goes out as a blank, as the screen shows it.
void AppendCp437AsUtf8(std::string& out, const uint8_t* text, size_t length);
inline void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  AppendCp437AsUtf8(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The character sets a file may declare.
enum class Charset { Utf8, Latin1, Windows1252, Cp437 };
// The character set of a CHARSET name, case ignored; false for one not known here.
bool CharsetNamed(std::string_view name, Charset& charset);

// Appends text, in charset, as code page 437. A character with no code page 437 byte becomes
// the nearest that has one (NearestCp437Byte), counted in near_letters when given, else "?",
// counted in replaced; tabs and line breaks become blanks, other control characters "?".
// False when the text is not valid in its character set (UTF-8 only); out then holds what
// came before the fault.
bool AppendAsCp437(std::string& out, std::string_view text, Charset charset, int64_t& replaced,
                   int64_t* near_letters = nullptr);

// Appends text, in charset, as UTF-8; false when text said to be UTF-8 is not.
bool AppendAsUtf8(std::string& out, std::string_view text, Charset charset);

// Whether text is printable ASCII only (bytes 32 to 126): UTF-8 text that is its own code
// page 437, as most values read are, and needs no conversion. Asked of every value, so eight
// bytes are looked at a time: a byte of 127 sets its high bit when 1 is added, one below 32
// when 32 is taken away, one of 128 or more has it already. Carries and borrows cross into
// the next byte only from a byte that is itself caught, so the answer is exact.
inline bool PlainAscii(std::string_view text) {
  if (text.size() < 8) {
    bool plain = true;
    for (const char c : text) plain &= static_cast<unsigned char>(c) - 32u < 95u;
    return plain;
  }
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  uint64_t word, caught = 0;
  for (size_t i = 0; text.size() - i > 8; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    caught |= word | (word + kOnes) | (word - 32 * kOnes);
  }
  std::memcpy(&word, text.data() + text.size() - 8, 8);  // the last eight, some seen before
  caught |= word | (word + kOnes) | (word - 32 * kOnes);
  return (caught & kHighs) == 0;
}

// The code page 437 byte of a Unicode character, or -1 when there is none.
int Cp437ByteFor(char32_t ch);
// For a character outside code page 437, the byte of the nearest inside it: a letter's with
// the marks code page 437 can keep (Ł L, ő ö, ế ê), a typographic quote's or dash's plain
// one, a full-width form's ASCII; -1 for a character with none (中, Ж).
int NearestCp437Byte(char32_t ch);

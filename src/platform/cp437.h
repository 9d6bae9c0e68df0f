#pragma once
// Code page 437 as the terminal shows it: a Unicode glyph for each of the 256 bytes, the
// control codes included, so that no byte of the screen ever reaches the terminal raw.
#include <cstddef>
#include <cstdint>
#include <string>

// The glyph shown for a byte. 0 and 255 show as a blank.
char32_t Cp437Glyph(uint8_t byte);

// The byte whose glyph is ch (255 for a no-break space), or -1 when code page 437 has none.
int Cp437ByteOf(char32_t ch);

// Appends ch encoded as UTF-8.
void AppendUtf8(std::string& out, char32_t ch);

// Appends code page 437 text as UTF-8, every byte as its glyph, the control codes too.
void AppendGlyphsUtf8(std::string& out, const uint8_t* text, size_t length);
// The same written at `at`, which has room for kGlyphBytes a byte; returns the end.
constexpr size_t kGlyphBytes = 3;  // every glyph lies below U+10000
char* PutGlyphsUtf8(char* at, const uint8_t* text, size_t length);

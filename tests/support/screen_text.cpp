/*
 * Turns expected text into screen bytes and takes copies of the screen buffer for later reading.
 * Snapshots share one layout, which SnapshotOffset computes and SnapshotText relies on.
 */
#include "support/screen_text.h"

#include <cstdlib>
#include <cstdio>
#include <utility>

#include "platform/text_screen.h"

namespace {
const std::pair<std::string_view, unsigned char> kGlyphs[] = {
    {"┌", 218}, {"┐", 191}, {"└", 192}, {"┘", 217}, {"─", 196}, {"│", 179}, {"├", 195},
    {"┤", 180}, {"┼", 197}, {"┴", 193}, {"┬", 194}, {"╔", 201}, {"╗", 187}, {"╚", 200},
    {"╝", 188}, {"═", 205}, {"║", 186}, {"╟", 199}, {"╢", 182}, {"▲", 30},  {"▼", 31},
    {"░", 176}, {"▓", 178}, {"↑", 24},  {"↓", 25},  {"▀", 223}, {"▄", 220},
    {"∙", 249},
};
}  // namespace

std::string Cp437(std::string_view utf8) {
  std::string bytes;
  size_t i = 0;
  while (i < utf8.size()) {
    // The cast matters where char is signed, as bytes from 0x80 up would be negative and pass for
    // ASCII.
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      bytes += utf8[i++];
      continue;
    }
    bool known = false;
    for (const auto& [glyph, code] : kGlyphs) {
      // The whole UTF-8 sequence must match, and i then moves past all its bytes.
      if (utf8.substr(i, glyph.size()) == glyph) {
        bytes += static_cast<char>(code);
        i += glyph.size();
        known = true;
        break;
      }
    }
    if (!known) {
      std::fprintf(stderr, "Cp437: no byte for the glyph at %zu of \"%.*s\"\n", i,
                   static_cast<int>(utf8.size()), utf8.data());
      std::abort();
    }
  }
  return bytes;
}

std::string ScreenSnapshot() {
  return std::string(reinterpret_cast<const char*>(VideoBuffer()), kScreenBytes);
}

size_t SnapshotOffset(int column, int row) {
  // Column 10 of row 2 gives (80 + 9) * 2 = 178, with its attribute at 179.
  return static_cast<size_t>(((row - 1) * 80 + column - 1) * 2);
}

std::string SnapshotText(const std::string& snapshot, int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += snapshot[SnapshotOffset(c, row)];
  return text;
}

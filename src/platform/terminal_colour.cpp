/*
 * Turns the sixteen shown colours into terminal colour numbers or SGR text. ChooseColourDepth
 * settles what the terminal can do, and that depth selects the branch in ForegroundColour,
 * BackgroundColour and SgrForAttribute. Levels of 0 to 63 are widened to 0 to 255 first, so that
 * the closest colour can be found by squared distance on one scale. Nothing is kept between calls.
 */
#include "platform/terminal_colour.h"

#include <cstdlib>

namespace {
// The terminal's sixteen colours as the hue bits they stand for (red 1, green 2, blue 4), dark
// then bright. Their real shades are the user's choice; matching by hue and brightness keeps
// program colour i on terminal colour i and sends the standard palette's blue (1) to 4.
constexpr int kAnsiLevels[16][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
    {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
    {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

int Distance(int r, int g, int b, int r2, int g2, int b2) {
  return (r - r2) * (r - r2) + (g - g2) * (g - g2) + (b - b2) * (b - b2);
}

// Looks only at the first candidates entries, so 8 leaves out the bright half. The strict
// comparison gives a tie to the lower index. Blue {0, 0, 42} widens to 170, which is nearer 128
// than 255, and becomes 4.
int NearestAnsi(Rgb c, int candidates) {
  const int r = Level255(c.r), g = Level255(c.g), b = Level255(c.b);
  int best = 0;
  int best_distance = 1 << 30;
  for (int i = 0; i < candidates; ++i) {
    int d = Distance(r, g, b, kAnsiLevels[i][0], kAnsiLevels[i][1], kAnsiLevels[i][2]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

int NearestCubeLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

// 16 to 255 only: 0 to 15 are the user's, their shades unknown.
int Nearest256(Rgb c) {
  const int r = Level255(c.r), g = Level255(c.g), b = Level255(c.b);
  const int cr = NearestCubeLevel(r), cg = NearestCubeLevel(g), cb = NearestCubeLevel(b);
  // The squared distance is a sum over the channels, so choosing each channel's level by itself
  // still finds the closest cube colour.
  int best = 16 + 36 * cr + 6 * cg + cb;
  int best_distance = Distance(r, g, b, kCubeLevels[cr], kCubeLevels[cg], kCubeLevels[cb]);
  for (int k = 0; k < 24; ++k) {
    // The greys run from 8 to 238 and win only when strictly closer. For 85, 85, 85 the cube
    // offers 95 (distance 300), grey 88 is at 27, and the result is 240.
    const int grey = 8 + 10 * k;
    const int d = Distance(r, g, b, grey, grey, grey);
    if (d < best_distance) {
      best = 232 + k;
      best_distance = d;
    }
  }
  return best;
}

// A direct-colour terminal's colour number: the RGB value itself.
int Packed(Rgb c) { return Level255(c.r) << 16 | Level255(c.g) << 8 | Level255(c.b); }

// Green weighs most and blue least; the sum is only good for comparing two colours.
int Luminance(Rgb c) { return 3 * c.r + 6 * c.g + c.b; }
}  // namespace

// Adding 31, half the divisor, rounds to the nearest: 0 stays 0, 32 becomes 130 and 63 becomes
// 255.
int Level255(uint8_t level) { return (level * 255 + 31) / 63; }

// The largest counts are tested first, so a direct-colour terminal is never redefined, whatever it
// can change.
ColourDepth ChooseColourDepth(int colours, bool can_change_colours, bool can_restore_colours) {
  if (colours >= 1 << 24) return ColourDepth::kDirect;
  if (colours >= 256) {
    return can_change_colours && can_restore_colours ? ColourDepth::kRedefinable
                                                     : ColourDepth::kIndexed256;
  }
  if (colours >= 16) return ColourDepth::kAnsi16;
  if (colours >= 8) return ColourDepth::kAnsi8;
  return ColourDepth::kNone;
}

TerminalColour ForegroundColour(Rgb shown, int colour_index, ColourDepth depth) {
  switch (depth) {
    // The number follows the index, not the colour, so it is right only once 16 to 31 have been
    // set to the shown colours.
    case ColourDepth::kRedefinable: return {16 + colour_index, false};
    case ColourDepth::kIndexed256: return {Nearest256(shown), false};
    case ColourDepth::kAnsi16: return {NearestAnsi(shown, 16), false};
    case ColourDepth::kAnsi8: {
      const int i = NearestAnsi(shown, 16);
      // Dark grey matches entry 8 and goes out as colour 0 in bold.
      return {i & 7, i >= 8};
    }
    case ColourDepth::kNone: return {0, colour_index >= 8};
    case ColourDepth::kDirect: return {Packed(shown), false};
  }
  return {0, false};
}

int BackgroundColour(Rgb shown, int colour_index, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kRedefinable: return 16 + colour_index;
    case ColourDepth::kIndexed256: return Nearest256(shown);
    case ColourDepth::kAnsi16: return NearestAnsi(shown, 16);
    // Bold brightens no background, so only the eight dark colours are candidates.
    case ColourDepth::kAnsi8: return NearestAnsi(shown, 8);
    case ColourDepth::kDirect: return Packed(shown);
    case ColourDepth::kNone: break;
  }
  return 0;
}

std::string SgrForAttribute(uint8_t attribute, const Rgb shown[16], ColourDepth depth) {
  if (attribute == 0x07) return "\x1b[0m";
  // Bit 7 is blink, which leaves the background three bits: 0x1E is foreground 14 on background 1.
  const int fg = attribute & 15, bg = (attribute >> 4) & 7;
  std::string sgr = "\x1b[0";
  auto add = [&sgr](const std::string& part) { sgr += ';' + part; };
  switch (depth) {
    case ColourDepth::kNone:
      // Without colours, reverse video keeps a light background light.
      if (Luminance(shown[bg]) > Luminance(shown[fg])) add("7");
      if (fg >= 8) add("1");
      break;
    case ColourDepth::kAnsi8: {
      const TerminalColour f = ForegroundColour(shown[fg], fg, depth);
      if (f.bold) add("1");
      add(std::to_string(30 + f.index));
      add(std::to_string(40 + BackgroundColour(shown[bg], bg, depth)));
      break;
    }
    case ColourDepth::kAnsi16: {
      const int f = ForegroundColour(shown[fg], fg, depth).index;
      const int b = BackgroundColour(shown[bg], bg, depth);
      // Bright colours have their own codes, 90 to 97 and 100 to 107: index 12 becomes 94 here and
      // 104 as a background.
      add(std::to_string(f < 8 ? 30 + f : 90 + f - 8));
      add(std::to_string(b < 8 ? 40 + b : 100 + b - 8));
      break;
    }
    case ColourDepth::kIndexed256:
    case ColourDepth::kRedefinable:  // redefined colours are given back before text is left
      add("38;5;" + std::to_string(Nearest256(shown[fg])));
      add("48;5;" + std::to_string(Nearest256(shown[bg])));
      break;
    case ColourDepth::kDirect:
      for (int pass = 0; pass < 2; ++pass) {
        const Rgb c = shown[pass == 0 ? fg : bg];
        add(std::string(pass == 0 ? "38;2;" : "48;2;") + std::to_string(Level255(c.r)) + ';' +
            std::to_string(Level255(c.g)) + ';' + std::to_string(Level255(c.b)));
      }
      break;
  }
  if (attribute & 0x80) add("5");
  return sgr + 'm';
}

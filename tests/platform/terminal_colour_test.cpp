/*
 * Checks how 16-colour attributes are turned into what a terminal can show. ChooseColourDepth
 * first picks a depth from the terminal's abilities; ForegroundColour, BackgroundColour and
 * SgrForAttribute then map colours at that depth. Components run from 0 to 63, and two palettes
 * with different colour orders show that the mapping goes by the colour as well as its index.
 */
#include "platform/terminal_colour.h"

#include <gtest/gtest.h>

namespace {
constexpr Rgb kProgram[16] = {{0, 0, 0},    {31, 0, 0},   {0, 31, 0},   {31, 31, 0},
                              {0, 0, 31},   {31, 0, 31},  {0, 31, 31},  {47, 47, 47},
                              {31, 31, 31}, {63, 0, 0},   {0, 63, 0},   {63, 63, 0},
                              {0, 0, 63},   {63, 0, 63},  {0, 63, 63},  {63, 63, 63}};
constexpr Rgb kStandard[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
}  // namespace

TEST(TerminalColour, RedefinesOnlyWhereColoursComeBack) {
  using D = ColourDepth;
  // At 256 colours both flags are needed for kRedefinable; lacking either gives kIndexed256.
  // In-between counts fall to the lower depth, so 88 is treated as 16.
  const struct {
    int colours;
    bool can_change, can_restore;
    D depth;
  } cases[] = {{256, true, true, D::kRedefinable}, {256, true, false, D::kIndexed256},
               {256, false, true, D::kIndexed256}, {88, true, true, D::kAnsi16},
               {16, true, true, D::kAnsi16},       {8, true, true, D::kAnsi8},
               {2, false, false, D::kNone},        {0, false, false, D::kNone},
               {1 << 24, false, false, D::kDirect}};
  for (const auto& c : cases)
    EXPECT_EQ(ChooseColourDepth(c.colours, c.can_change, c.can_restore), c.depth) << c.colours;
}

// The program palette keeps red in bit 0 like the terminal, so colour i is terminal colour i;
// the standard palette is the VGA order, bits 0 and 2 exchanged.
TEST(TerminalColour, SixteenColourTerminalsGetTheNearestByHue) {
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ForegroundColour(kProgram[i], i, ColourDepth::kAnsi16).index, i) << i;
    // Bits 1 and 3 stay while bits 0 and 2 trade places: 1 (blue) becomes 4, and 6 (brown) becomes
    // 3.
    const int vga_to_ansi = (i & 0x0A) | ((i & 1) << 2) | ((i & 4) >> 2);
    EXPECT_EQ(ForegroundColour(kStandard[i], i, ColourDepth::kAnsi16).index, vga_to_ansi) << i;
  }
}

TEST(TerminalColour, EightColourTerminalsShowBrightAsBold) {
  for (int i = 0; i < 16; ++i) {
    const TerminalColour f = ForegroundColour(kProgram[i], i, ColourDepth::kAnsi8);
    EXPECT_EQ(f.index, i & 7) << i;
    EXPECT_EQ(f.bold, i >= 8) << i;
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(BackgroundColour(kProgram[i], i, ColourDepth::kAnsi8), i);
}

TEST(TerminalColour, WideTerminalsStayOffTheUsersSixteen) {
  for (int i = 0; i < 16; ++i) {
    // Redefinable entries start after the first 16, so program colour 3 uses entry 19.
    EXPECT_EQ(ForegroundColour(kProgram[i], i, ColourDepth::kRedefinable).index, 16 + i);
    const int nearest = ForegroundColour(kProgram[i], i, ColourDepth::kIndexed256).index;
    EXPECT_GE(nearest, 16);
    EXPECT_LE(nearest, 255);
  }
  // The colour cube starts at 16, with steps of 36 for red, 6 for green and 1 for blue: white is
  // 16 + 180 + 30 + 5 = 231, and half red is 16 + 2 * 36 = 88.
  EXPECT_EQ(ForegroundColour({63, 63, 63}, 15, ColourDepth::kIndexed256).index, 231);
  EXPECT_EQ(ForegroundColour({31, 0, 0}, 1, ColourDepth::kIndexed256).index, 88);
  EXPECT_EQ(ForegroundColour({47, 47, 47}, 7, ColourDepth::kIndexed256).index, 250);
  // 42 of 63 scales to 170 of 255, which is 0xAA.
  EXPECT_EQ(ForegroundColour({0, 42, 42}, 3, ColourDepth::kDirect).index, 0x00AAAA);
}

TEST(TerminalColour, SgrForAttributes) {
  EXPECT_EQ(SgrForAttribute(0x07, kStandard, ColourDepth::kAnsi16), "\x1b[0m");
  EXPECT_EQ(SgrForAttribute(0x1F, kStandard, ColourDepth::kAnsi16), "\x1b[0;97;44m");
  // 0x9E splits into blink (bit 7), background 1 and foreground 14: bold yellow gives 1;33, blue
  // gives 44 and blink gives 5.
  EXPECT_EQ(SgrForAttribute(0x9E, kStandard, ColourDepth::kAnsi8), "\x1b[0;1;33;44;5m");
  EXPECT_EQ(SgrForAttribute(0x70, kStandard, ColourDepth::kNone), "\x1b[0;7m");
  // Here kRedefinable yields fixed palette entries, not 16 + i: red 42 scales to 170, nearest to
  // cube level 3, so 16 + 3 * 36 = 124.
  EXPECT_EQ(SgrForAttribute(0x4F, kStandard, ColourDepth::kRedefinable),
            "\x1b[0;38;5;231;48;5;124m");
  EXPECT_EQ(SgrForAttribute(0x14, kStandard, ColourDepth::kDirect),
            "\x1b[0;38;2;170;0;0;48;2;0;0;170m");
}

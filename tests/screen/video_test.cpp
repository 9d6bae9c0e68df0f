/*
 * Checks the screen mode, palette, refresh, cursor and key calls by the state they leave in the
 * emulated BIOS and the headless presenter. A shown colour is looked up in two steps, palette
 * register and then colour register, so the palette tests look at both the registers and the final
 * colour.
 */
#include "screen/video.h"

#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "support/qvl_test.h"

namespace {

using VideoTest = QvlTest;

TEST_F(VideoTest, ProgramPaletteThenStandardPalette) {
  CurrentAttribute = 0x4F;
  MoveCursor(10, 10);
  WriteText("X");
  BiosSetPaletteRegister(1, 9);  // whatever was there, index i ends up showing register i

  // 0x40 alone loads the program palette and keeps the text, as the next test shows; with 0x20
  // added the screen is also cleared and the cursor sent home.
  SetScreenMode(0x60);
  EXPECT_EQ(BiosVideoMode(), 2);
  EXPECT_EQ(ScreenCharAt(10, 10), ' ');
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(BiosPaletteRegister(i), i);
    EXPECT_EQ(ShownColour(i), ProgramPalette[i]) << i;
  }
  // 0x4F: bright white on blue 31 (the program's index 4).
  EXPECT_EQ(ShownColour(0x4F & 0x0F), (Rgb{63, 63, 63}));
  // The high nibble is the background: 0x4F >> 4 is 4.
  EXPECT_EQ(ShownColour(0x4F >> 4), (Rgb{0, 0, 31}));
  EXPECT_EQ(ShownColour(1), (Rgb{31, 0, 0}));
  EXPECT_EQ(ShownColour(7), (Rgb{47, 47, 47}));
  EXPECT_EQ(ShownColour(8), (Rgb{31, 31, 31}));

  SetScreenMode(0xA0);
  EXPECT_EQ(BiosColourRegister(1), (Rgb{0, 0, 42}));
  EXPECT_EQ(BiosPaletteRegister(1), 1);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ShownColour(i), StandardPalette[i]) << i;
  EXPECT_EQ(StandardPalette[6], (Rgb{42, 21, 0}));
}

TEST_F(VideoTest, PaletteAloneLeavesTheScreen) {
  MoveCursor(5, 5);
  WriteText("kept");
  SetScreenMode(0x40);
  EXPECT_EQ(ScreenTextAt(5, 5, 4), "kept");
  EXPECT_EQ(ShownColour(4), (Rgb{0, 0, 31}));
}

TEST_F(VideoTest, ScreenOffShowsNothingUntilOn) {
  MoveCursor(5, 5);
  WriteText("kept");
  ScreenOff();
  EXPECT_FALSE(BiosRefreshOn());
  const int shows = screen->shows;
  // KeyWaiting is called for its side effect, showing the screen, which must not happen while
  // refresh is off.
  KeyWaiting();
  EXPECT_EQ(screen->shows, shows);
  ScreenOn();
  EXPECT_TRUE(BiosRefreshOn());
  KeyWaiting();
  EXPECT_EQ(screen->shows, shows + 1);
  EXPECT_EQ(ScreenTextAt(5, 5, 4), "kept");
}

TEST_F(VideoTest, CursorClickAndKeyInput) {
  CursorOff();
  EXPECT_TRUE(BiosCursorHidden());
  CursorOn();
  EXPECT_FALSE(BiosCursorHidden());

  Click();
  EXPECT_EQ(screen->clicks, 1);

  // The length is given because the string holds a zero byte; the extended key then arrives as two
  // reads, 0 and 72 ('H').
  screen->QueueKeys(std::string("a\0H", 3));
  const std::string before = ScreenText();
  EXPECT_EQ(ReadKeyNoEcho(), 'a');
  EXPECT_EQ(ReadKeyNoEcho(), 0);
  EXPECT_EQ(ReadKeyNoEcho(), 72);
  EXPECT_EQ(ScreenText(), before);
}

TEST(TextUtilities, SwapNibbles) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0x27, 0x72}, {0x4F, 0xF4}, {0x00, 0x00},
                                               {0xFF, 0xFF}, {0x80, 0x08}};
  for (const auto& [in, out] : cases) EXPECT_EQ(SwapNibbles(in), out) << int{in};
}

}  // namespace

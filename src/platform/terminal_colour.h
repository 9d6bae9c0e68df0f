#pragma once
// How the sixteen shown colours reach a terminal: exactly where it lets colours be redefined
// and given back, else as the closest of the colours it has.
#include <cstdint>
#include <string>

#include "platform/text_screen.h"

enum class ColourDepth {
  kNone,         // no colours: bold, reverse and blink only
  kAnsi8,        // eight colours; bright foregrounds through bold
  kAnsi16,       // the sixteen terminal colours
  kIndexed256,   // the 256-colour cube and greys, 16 to 255
  kRedefinable,  // 256 colours of which 16 to 31 are set to the shown colours
  kDirect,       // 24-bit colours, the RGB value as the colour number
};

// What the terminal offers (a direct-colour terminal has 2^24 colours). Colours are redefined only where they can be given back at exit,
// and never 0 to 15 (the user's own colours) where there are 256.
ColourDepth ChooseColourDepth(int colours, bool can_change_colours, bool can_restore_colours);

// A terminal colour for one shown colour.
struct TerminalColour {
  int index;
  bool bold;  // kAnsi8: a bright colour is the dark one in bold
};
TerminalColour ForegroundColour(Rgb shown, int colour_index, ColourDepth depth);
int BackgroundColour(Rgb shown, int colour_index, ColourDepth depth);

// A colour register's level 0 to 63 as 0 to 255.
int Level255(uint8_t level);

// The SGR sequence that shows attribute in the shown colours, from a reset state. Attribute
// 0x07 is the terminal's own normal text.
std::string SgrForAttribute(uint8_t attribute, const Rgb shown[16], ColourDepth depth);

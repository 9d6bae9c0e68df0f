#pragma once
// The rows the program leaves on the normal screen when it ends (the exit banner, a start-up
// error), as UTF-8 text with SGR colours.
#include <string>

#include "platform/presenter.h"
#include "platform/terminal_colour.h"

// Rows 1 to last_row of the view, each ended by a colour reset and a newline. Trailing blanks
// in attribute 0x07 are cut.
std::string LeftRowsText(const ScreenView& view, int last_row, ColourDepth depth);

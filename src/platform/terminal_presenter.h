#pragma once
// The program's presenter: the screen buffer shown on the terminal it runs in, through
// ncursesw, and the terminal's key bytes decoded into BIOS keys.
#include "platform/presenter.h"

// Puts the terminal into full-screen mode and returns the presenter. Without a usable
// terminal it says so on stderr and ends the program with exit code 1.
Presenter* StartTerminalPresenter();

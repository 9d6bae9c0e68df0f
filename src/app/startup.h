#pragma once
// The program's outermost sequence: prepare the settings, check the required files, run the
// main menu, leave the exit banner.
#include <string>

// Returns only when qvl.ini and zips.db are both there; otherwise ends the program (255).
void StartupChecks();
// Start-up, the main menu and shutdown; ends the program.
[[noreturn]] void RunQuorvel();
// The one-row exit banner, 80 characters.
std::string ExitBanner();
// Attaches every command the menu runs, and the line editor's help.
void AttachCommands();

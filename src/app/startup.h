#pragma once
// The program's outermost sequence: prepare the settings, check the required files, run the
// main menu, leave the exit banner.
#include <string>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "lookup/zip_database.h"

// What start-up writes into a qvl.ini that is not there, in this order.
inline constexpr IniSetting kDefaultSettings[] = {
    {kBooks[0].key, kBooks[0].default_file},
    {kCurrentBookKey, kBooks[0].default_file},
    {kBooks[1].key, kBooks[1].default_file},
    {kBooks[2].key, kBooks[2].default_file},
};

// Creates qvl.ini with the default settings when there is none.
void WriteSettingsIfMissing();
inline constexpr const char* kNoIniMessage = "Cannot find INI file, called: qvl.ini";
inline constexpr const char* kNoZipDatabaseMessage = "Cannot find Zip Code database: ZIPS.DB";

inline constexpr const char* kAlreadyRunning = "Quorvel is already running in this folder.";
// The first thing a run does, before the screen or any file: takes the folder's lock, or
// ends the program (255) with the error on the normal screen when another copy holds it.
void TakeFolderLockOrStop();
// Returns only when qvl.ini and zips.db are both there; otherwise ends the program (255).
void StartupChecks();
// Start-up, the main menu and shutdown; ends the program.
[[noreturn]] void RunQuorvel();
// The one-row exit banner, 80 characters.
std::string ExitBanner();
// Attaches every command the menu runs, and the line editor's help.
void AttachCommands();

#include "app/startup.h"

#include "db/book_state.h"
#include "app/book_switch.h"
#include "app/main_menu.h"
#include "calendar/calendar.h"
#include "config/ini_file.h"
#include "config/setup_screen.h"
#include "db/record_commands.h"
#include "db/search.h"
#include "dial/com_ports.h"
#include "dial/dialer.h"
#include "db/record_entry.h"
#include "lookup/lookup_screen.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/run_time_error.h"
#include "print/printout.h"
#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"

void WriteSettingsIfMissing() {
  // One rewrite, so that a start cut short leaves either no settings file or all of it.
  if (!FileExists(kIniFileName)) IniWriteStrings(kDefaultSettings, kIniFileName);
}

std::string ExitBanner() {
  return PadRight(" Quorvel", 54) + "Thanks for using Quorvel. ";
}

void AttachCommands() {
  AttachMenuCommand('N', NewRecordCommand);
  AttachMenuCommand('E', ViewEditCommand);
  AttachMenuCommand('L', DeleteRecordCommand);
  AttachMenuCommand('S', SearchCommand);
  AttachMenuCommand('A', LookupCommand);
  AttachMenuCommand('D', SwitchBook);
  AttachMenuCommand('P', PrintAddressBook);
  AttachMenuCommand('C', ShowCalendar);
  AttachMenuCommand('U', RunSetupScreen);
  // The line editor's F1 opens the entry screen's help wherever the editor runs, F2 and F3
  // the dialer.
  AttachEntryHelp();
  AttachDialer();
}

void TakeFolderLockOrStop() {
  if (!TakeFolderLock()) StopBeforeScreen(255, std::string("Error! ") + kAlreadyRunning);
}

void StartupChecks() {
  std::string message;
  if (!FileExists(kIniFileName))
    message = kNoIniMessage;
  else if (!FileReadable(kZipDatabaseName))  // only ever read: read-only is as it should be
    message = kNoZipDatabaseMessage;
  if (message.empty()) return;
  ScreenOn();
  SetScreenMode(ModeText | ModeStandardPalette);
  WriteText("Error! " + message + "\a");
  WriteLineEnd();
  WriteLineEnd();
  ProgramEnd(255);
}

void RunQuorvel() {
  ScreenOff();
  WriteSettingsIfMissing();
  const std::string keys[] = {"qvlfile", "currentfile"};
  const std::vector<std::string> books = IniReadStrings(keys, kIniFileName);
  CurrentBookFile = books[0];
  CurrentBookTitle = kPersonalTitle;
  // Every run begins in the personal book. Where the file says so already it is not rewritten
  // (two flushes to the disk before the first paint), but a read-only one still stops the run.
  if (books[1] != CurrentBookFile)
    IniWriteString("currentfile", CurrentBookFile, kIniFileName);
  else
    FileCheckReplaceable(kIniFileName);
  StartupChecks();
  // The serial-port table from the machine's devices, looked at when a dial first needs them
  // rather than before the first paint; the dialer's entries last the run.
  LoadComPortTable();
  ScreenOn();
  SetScreenMode(ModeText | ModeProgramPalette);
  AttachCommands();

  MainMenu();

  SetScreenMode(ModeText | ModeStandardPalette);
  ReleaseSavedScreens();
  CurrentAttribute = 0x17;
  WriteText(ExitBanner());
  WriteLineEnd();
  CurrentAttribute = 0x07;
  ProgramEnd(0);
}

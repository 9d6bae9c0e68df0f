#include "app/startup.h"

#include "db/book_state.h"
#include "db/contact_record.h"
#include "db/own_files.h"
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
#include "db/record_store.h"
#include "interchange/record_card.h"
#include "lookup/lookup_screen.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/run_time_error.h"
#include "print/printout.h"
#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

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
  GuardComDevicePaths([](const std::string& path) {
    const OwnFileMatch own = OwnFileAt(path, CurrentBookName());
    return own.kind == OwnFile::None ? std::string() : own.what;
  });
  // An Edit or Delete in the screen reaches the card kept beside the record.
  FollowRecordChanges(FollowRecordChange);
}

void TakeFolderLockOrStop() {
  if (!TakeFolderLock()) StopBeforeScreen(255, std::string("Error! ") + kAlreadyRunning);
}

// The start-up error: the text on the normal screen, exit code 255.
[[noreturn]] void StopAtStart(const std::string& message) {
  ScreenOn();
  SetScreenMode(ModeText | ModeStandardPalette);
  WriteText("Error! " + message + "\a");
  WriteLineEnd();
  WriteLineEnd();
  ProgramEnd(255);
}

void StartupChecks() {
  if (!FileExists(kIniFileName)) StopAtStart(kNoIniMessage);
  // only ever read: read-only is as it should be
  if (!FileReadable(kZipDatabaseName)) StopAtStart(kNoZipDatabaseMessage);
}

void RunQuorvel() {
  ScreenOff();
  WriteSettingsIfMissing();
  // A book setting that names another of the folder's files stops before any write.
  if (const std::string bad = BadBookSetting(); !bad.empty()) StopAtStart(PrintableText(bad));
  const std::string keys[] = {kBooks[0].key, kCurrentBookKey};
  const std::vector<std::string> books = IniReadStrings(keys, kIniFileName);
  CurrentBookFile = books[0];
  CurrentBookTitle = kBooks[0].title;
  // Every run begins in the personal book. Where the file says so already it is not rewritten
  // (two flushes to the disk before the first paint), but a read-only one still stops the run.
  if (books[1] != CurrentBookFile)
    IniWriteString(kCurrentBookKey, CurrentBookFile, kIniFileName);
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

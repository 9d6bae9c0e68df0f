/*
 * Two ways to replace a file meet here: the .ics file is written straight through a DosFile, a
 * calendar folder's files through the card folder's own write and remove calls.
 */
#include "interchange/calendar_write.h"

#include "platform/dos_file.h"

bool ReplaceCalendarFile(const std::string& name, const std::string& text, std::string& reason) {
  DosFile f;
  if (!FileTryCreateOutput(f, name, reason)) return false;
  TextWrite(f, text);
  FileClose(f);
  return true;
}

bool WriteCalendarFolderFile(const std::string& path, const std::string& text, CardFileStamp& stamp,
                             std::string& reason) {
  return WriteCardFile(path, kCalendarWorkSuffix, text, stamp, reason);
}

bool RemoveCalendarFolderFile(const std::string& path, std::string& reason) {
  return RemoveCardFile(path, reason);
}

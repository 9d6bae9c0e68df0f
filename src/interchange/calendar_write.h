#pragma once
// Where qvl birthdays replaces files: the .ics file and the files of a calendar folder. Each
// goes through the program's guarded write (a work file made anew beside the target, never
// through a link, flushed, renamed into place, the folder flushed); this is the one place
// that says which.
#include <string>

#include "platform/card_folder.h"

// The .ics file, as export writes its file: a link is followed and stays a link, the old
// file's permission bits are kept, a device or pipe takes the text as it is. False with
// reason when the file cannot be made; a failed write stops through the run-time error.
bool ReplaceCalendarFile(const std::string& name, const std::string& text, std::string& reason);

// An event file or the state of a calendar folder, as the sync writes its cards: the work
// file is path + kCalendarWorkSuffix; a link at path is replaced, never followed. stamp is
// what the new file lists as.
bool WriteCalendarFolderFile(const std::string& path, const std::string& text, CardFileStamp& stamp,
                             std::string& reason);
bool RemoveCalendarFolderFile(const std::string& path, std::string& reason);

inline constexpr const char* kCalendarWorkSuffix = ".qvl-new";

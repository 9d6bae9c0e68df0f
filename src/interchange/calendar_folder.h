#pragma once
// qvl birthdays --calendar DIR: the contacts' dates as a calendar folder for a sync engine
// (vdirsyncer's "filesystem" storage, which carries it to a CalDAV calendar): one .ics file
// an event, each a calendar object of its own, written as the sync writes its cards. A run
// writes only the events that changed, and removes the events of contacts and dates that are
// gone.
//
// Which files are its own: an event's file is named for its UID ("quorvel-", the folder id,
// the record number, what the date is; CalendarFileName), and such a file is its own when it
// is as the last run left it or when the UID inside says the same as its name. Every other
// file of the folder (another program's, another folder's events, a file of such a name
// with another UID) is never written, read past its name or removed.
//
// The folder's state, DIR/.qvl-calendar, lists each file a run left with its size, time and
// inode and a hash of its event, so a run in which nothing changed reads no event file. It is
// only a shortcut: without it (lost, damaged, another folder's) each file of an event's name
// is read and compared instead. The state is written last, so a run cut short at any point
// leaves files that the next run takes as its own and finishes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/ical_writer.h"

struct CalendarFolderRequest {
  std::string folder;
  std::string folder_id;  // the book folder's id, which the events' UIDs carry
  std::string stamp;      // the DTSTAMP of the events written (CalendarStamp)
  bool dry_run = false;
};

struct CalendarFolderOutcome {
  int64_t added = 0, changed = 0, removed = 0, unchanged = 0;
  std::vector<std::string> planned;   // what a dry run would do, one line each
  std::vector<std::string> problems;  // files of an event's name left alone, one line each
  std::string stopped;                // why nothing was done: the folder cannot be read
};

// Brings the folder to the events. False when it stopped before changing anything; a failing
// write stops through the run-time error.
bool UpdateCalendarFolder(const CalendarFolderRequest& request, const std::vector<CalendarEvent>& events,
                          CalendarFolderOutcome& outcome);

// An event's file name: its UID with every byte but letters, digits and "-" written "_XX"
// (hexadecimal), then ".ics"; UidOfCalendarFile reads it back ("" for no such name).
std::string CalendarFileName(std::string_view uid);
void AppendCalendarFileName(std::string& out, std::string_view uid);
std::string UidOfCalendarFile(std::string_view name);

inline constexpr const char* kCalendarStateName = ".qvl-calendar";
inline constexpr const char* kCalendarFileSuffix = ".ics";

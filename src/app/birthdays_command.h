#pragma once
// qvl birthdays: the books' birthdays and important dates of the coming days, or all of them
// as an iCalendar file or a calendar folder.
#include "app/command_line.h"

// The options go together (--ics or --calendar, --days and --from with the list, --dry-run
// with --calendar) and --days and --from are a number and a date.
int CheckBirthdaysOptions(CommandRequest& request);
int RunBirthdaysCommand(const CommandRequest& request);

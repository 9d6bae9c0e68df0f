#pragma once
// qvl export, qvl import and qvl search: a book's contacts to and from vCard and CSV files,
// and the screen's search from the shell.
#include "app/command_line.h"

int RunExportCommand(const CommandRequest& request);
int RunImportCommand(const CommandRequest& request);
// The search text is no usage error: not empty, and UTF-8.
int CheckSearchText(CommandRequest& request);
int RunSearchCommand(const CommandRequest& request);
int RunShowCommand(const CommandRequest& request);

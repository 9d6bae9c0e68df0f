#pragma once
// qvl sync: a book kept in step with a vCard folder.
#include "app/command_line.h"

// The folder operand is a folder of cards of its own (without the slashes it may end in).
int CheckSyncFolder(CommandRequest& request);
int RunSyncCommand(const CommandRequest& request);

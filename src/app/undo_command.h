#pragma once
// qvl undo: the last change of a book taken back, and a second undo redoing it. A row of the
// command table.
#include "app/command_line.h"

int RunUndoCommand(const CommandRequest& request);

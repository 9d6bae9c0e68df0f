#pragma once
// qvl undo: the last change of a book taken back, and a second undo redoing it.
#include <string>
#include <vector>

int RunUndoCommand(const std::vector<std::string>& words);

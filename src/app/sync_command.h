#pragma once
// qvl sync: a book kept in step with a vCard folder.
#include <string>
#include <vector>

int RunSyncCommand(const std::vector<std::string>& words);

#pragma once
// qvl export, qvl import and qvl search: a book's contacts to and from vCard and CSV files,
// and the screen's search from the shell.
#include <string>
#include <vector>

int RunExportCommand(const std::vector<std::string>& words);
int RunImportCommand(const std::vector<std::string>& words);
int RunSearchCommand(const std::vector<std::string>& words);

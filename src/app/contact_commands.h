#pragma once
// qvl export, qvl import, qvl search and qvl birthdays: a book's contacts to and from vCard
// and CSV files, the screen's search from the shell, and the books' dates as a list or a
// calendar.
#include <string>
#include <vector>

int RunExportCommand(const std::vector<std::string>& words);
int RunImportCommand(const std::vector<std::string>& words);
int RunSearchCommand(const std::vector<std::string>& words);
int RunBirthdaysCommand(const std::vector<std::string>& words);

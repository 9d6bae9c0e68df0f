#pragma once
// qvl init [FOLDER]: makes a folder ready for qvl with a copy of the installed zips.db and a
// qvl.ini of the start-up defaults. Whatever of the two is there already is kept as it is.
#include <string>
#include <vector>

#include "app/command_line.h"

struct InitResult {
  int exit_code;        // 0 done, 1 a file problem
  std::string message;  // the one line for stderr: the summary, or "qvl: FILE: reason"
};

// Prepares folder (made when missing, its parent must exist) from the zips.db at
// zips_source. On failure nothing it made is left behind.
InitResult InitFolder(const std::string& folder, const std::string& zips_source);

// The zips.db installed with this program: PREFIX/share/qvl/zips.db beside PREFIX/bin/qvl.
// Empty when the program cannot tell where it runs from.
std::string InstalledZipDatabase();

// The subcommand: FOLDER, or else the current one. The name of a folder is not empty.
int CheckInitFolder(CommandRequest& request);
int RunInitCommand(const CommandRequest& request);

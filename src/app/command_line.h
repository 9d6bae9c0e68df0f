#pragma once
// The subcommands of qvl (qvl export, qvl import, ...), run from the shell instead of the
// screen. Each is one row of the table in command_line.cpp: its name, its usage line, what it
// does, and the function that runs it, which lives in the subcommand's own module.
#include <string>
#include <vector>

// Runs the subcommand that argv names and returns the exit code: 0 on success, 1 when a file
// stands in the way, 2 for a command line that makes no sense (the usage then goes to stderr).
// "-C FOLDER" first (or QVL_FOLDER in the environment) makes FOLDER the current folder; with
// no command after it, kRunScreenProgram says the screen program is to run there.
int RunCommandLine(int argc, char** argv);
inline constexpr int kRunScreenProgram = -1;

// For the subcommands' modules. The words after the subcommand's name are handed to it.
using SubcommandFunction = int (*)(const std::vector<std::string>& words);
// Says "qvl: problem" and where the usage is on stderr; returns 2, the exit code of a usage error.
int UsageError(const std::string& problem);
// Says "qvl: " and the message on stderr; returns 1, the exit code of a file problem.
int FileProblem(const std::string& message);
// The book that --book names (personal, business or misc) made the current book, the
// settings written first where there are none; book is its file. Returns 0, or the exit code
// of the problem it reported.
int SettleNamedBook(const std::string& book_name, std::string& book);
// The usage text that --help prints.
std::string UsageText();

// An option word of a subcommand, "--name" or "--name=value": its name, and its value when
// the word holds one (has_value).
void SplitOptionWord(const std::string& word, std::string& name, std::string& value, bool& has_value);

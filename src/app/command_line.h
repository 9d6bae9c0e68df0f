#pragma once
// The subcommands of qvl (qvl export, qvl import, ...), run from the shell instead of the
// screen. Each is one row of the table in command_table.cpp: its name, usage line, help, the
// options it takes and the fields of the request they fill, what it needs of the folder, and
// the function that runs it, which lives in the subcommand's own module. One parser fills the
// request from the row, so every command reads its options the same way and tells them in
// its --help from the same row.
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Runs the subcommand that argv names and returns the exit code: 0 on success, 1 when a file
// stands in the way, 2 for a command line that makes no sense (the usage then goes to stderr).
// "-C FOLDER" first (or QVL_FOLDER in the environment) makes FOLDER the current folder; with
// no command after it, kRunScreenProgram says the screen program is to run there.
int RunCommandLine(int argc, char** argv);
inline constexpr int kRunScreenProgram = -1;

// What a command line asks of a subcommand, as its options and operands filled it.
struct CommandRequest {
  std::string book_name;               // --book; none given: the personal book
  std::string book;                    // its file, once the folder is prepared
  std::string format;                  // --format: vcard (or vcf), csv, or empty (from the file's name)
  bool add = false;                    // import --add: every contact under a new number
  bool all = false;                    // search --all: every field
  bool mutt = false;                   // search --mutt: the mail programs' address query
  bool vcard = false;                  // show --vcard: the card itself
  std::string charset, columns, report;  // import --charset, --columns, --report
  bool dry_run = false, force = false;   // sync and birthdays --dry-run, sync --force
  std::string conflict;                  // sync --conflict: book, folder, or empty
  bool all_books = false;                // birthdays --all-books
  std::string days, from, ics, calendar;  // birthdays --days, --from, --ics, --calendar
  std::vector<std::string> operands;
};

struct CommandOption {
  const char* name;   // "--format"
  const char* value;  // its value as the help shows it ("vcard|csv", "FILE"); nullptr: a flag
  const char* help;   // what it does; a line break goes on under the text of the first line
  bool CommandRequest::*flag = nullptr;         // the field a flag sets
  std::string CommandRequest::*text = nullptr;  // the field a value fills
  // The values it takes: those of value ("a|b|c") when accepts is nullptr and value has a
  // "|", else those accepts takes (choices for the message still from value), else any but
  // the empty one, which is told as "NAME needs " + needs.
  bool (*accepts)(std::string_view value) = nullptr;
  const char* needs = "a value";
};

// What a subcommand needs before it runs; the command line sees to it in this order.
enum CommandNeeds : unsigned {
  kNeedsNothing = 0,
  // A qvl folder (zips.db there) and its settings, made with the defaults when missing (under
  // the lock); the book --book names made the current book of the run, its file in
  // request.book. Nothing is written before zips.db is known to be there.
  kNeedsFolder = 1,
  // The folder's lock for the run: the command changes the folder, and beside a copy at work
  // there that copy's next change would drop this one's.
  kNeedsLock = 2,
  // A lock held by a copy at work is a reason to come back later (exit 75), not a fault.
  kBusyIsTemporary = 4,
};

// The exit code of a folder that is busy, not broken: a timer retries.
inline constexpr int kTemporaryFailure = 75;

// The name of the book the request works on: --book's, or the personal book's.
inline std::string_view BookNameOf(const CommandRequest& request) {
  return request.book_name.empty() ? std::string_view("personal") : std::string_view(request.book_name);
}

// A command's function gets the request its row filled; it returns the exit code.
using SubcommandFunction = int (*)(const CommandRequest& request);
// Checks of the operands the table cannot tell, made before anything is prepared: 0, or the
// exit code of the problem reported. It may put operands in the form the command uses.
using OperandCheck = int (*)(CommandRequest& request);

struct Subcommand {
  const char* name;
  const char* usage;    // the words after "qvl [-C FOLDER]"
  const char* purpose;  // one line, for qvl --help and the command's own
  std::span<const CommandOption* const> options;
  size_t least_operands, most_operands;
  const char* operand_problem;  // the usage error of a count outside them
  unsigned needs;               // CommandNeeds
  SubcommandFunction run;
  OperandCheck check = nullptr;
  const char* notes = "";  // the command's --help after its options
};

// The table, in the order qvl --help lists it.
std::span<const Subcommand> Subcommands();

// Fills request from words, the words after the command's name: options as "--name value"
// or "--name=value" anywhere before "--", the rest operands. False with the usage problem
// for an option the command does not take, a flag given a value, a value missing (an option
// in its place is no value) or not one the option takes, or too many or too few operands.
bool ParseCommandWords(const Subcommand& command, const std::vector<std::string>& words,
                       CommandRequest& request, std::string& problem);

// The usage text that qvl --help prints, and a command's own --help.
std::string UsageText();
std::string CommandHelp(const Subcommand& command);

// For the subcommands' modules.
// Says "qvl: problem" and where the usage is on stderr; returns 2, the exit code of a usage error.
int UsageError(const std::string& problem);
// Says "qvl: " and the message on stderr; returns 1, the exit code of a file problem.
int FileProblem(const std::string& message);
// A folder an option or operand names, without the slashes it may end in: 0 when it is a
// folder, else the exit code of the problem reported.
int CheckFolderNamed(std::string& folder);

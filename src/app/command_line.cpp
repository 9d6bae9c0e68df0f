#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/startup.h"
#include "config/ini_file.h"
#include "db/book_change.h"
#include "db/book_state.h"
#include "db/own_files.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/plain_files.h"
#include "platform/presenter.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"

namespace {

constexpr const char* kVersion = "qvl (Quorvel) 1.0";
constexpr const char* kBusyMessage = "Quorvel is running in this folder; try again later";

// --help or -h among a command's options.
bool AsksForHelp(char** words, int count) {
  // A "--" ends the search, so in "qvl search -- --help" the last word is text to look for and the
  // command runs.
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(words[i], "--") == 0) return false;
    if (std::strcmp(words[i], "--help") == 0 || std::strcmp(words[i], "-h") == 0) return true;
  }
  return false;
}

// The book that --book names (personal, business or misc) made the current book, the
// settings written first where there are none; book is its file. Returns 0, or the exit code
// of the problem it reported.
int SettleNamedBook(std::string_view book_name, std::string& book) {
  WriteSettingsIfMissing();
  if (!FileExists(kIniFileName)) return FileProblem(kNoIniMessage);
  if (const std::string bad = BadBookSetting(); !bad.empty()) return FileProblem(PrintableText(bad));
  const Book& named = *BookNamed(book_name);
  book = IniReadString(named.key, kIniFileName);
  if (book.empty()) return FileProblem(std::string(kIniFileName) + ": " + named.key + " names no book file");
  CurrentBookFile = book;
  CurrentBookTitle = named.title;
  return 0;
}

// The settings and files the command needs, as the screen program needs them, and the book it
// works on made the current book of this run (its order rule is then the one that holds). A
// missing qvl.ini is made with the defaults as at start-up, under the lock, so a command that
// only reads takes it for that. Returns 0, or the exit code of the problem it reported.
int PrepareFolder(unsigned needs, CommandRequest& request) {
  if ((needs & kNeedsFolder) == 0) return 0;
  if (!FileReadable(kZipDatabaseName)) {
    FileProblem(kNoZipDatabaseMessage);
    return FileProblem("this is no qvl folder: run 'qvl init' to make it one, or give -C FOLDER");
  }
  if (((needs & kNeedsLock) != 0 || !FileExists(kIniFileName)) && !TakeFolderLock()) {
    if ((needs & kBusyIsTemporary) == 0) return FileProblem(kAlreadyRunning);
    std::fprintf(stderr, "qvl: %s\n", kBusyMessage);
    return kTemporaryFailure;
  }
  return SettleNamedBook(BookNameOf(request), request.book);
}

// The command's words read by its row, its operands checked and the folder made ready, then
// the command run.
int RunSubcommand(const Subcommand& command, const std::vector<std::string>& words) {
  CommandRequest request;
  std::string problem;
  if (!ParseCommandWords(command, words, request, problem)) return UsageError(problem);
  if (command.check != nullptr)
    if (const int code = command.check(request)) return code;
  if (const int code = PrepareFolder(command.needs, request)) return code;
  return command.run(request);
}

}  // namespace

// Problems quote settings, file names and arguments: cleaned as the run-time error cleans them,
// so no control byte of theirs reaches the terminal.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "qvl: %s\nTry 'qvl --help'.\n", PrintableText(problem).c_str());
  return 2;
}


int FileProblem(const std::string& message) {
  std::fprintf(stderr, "qvl: %s\n", PrintableText(message).c_str());
  return 1;
}

int CheckFolderNamed(std::string& folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  PathKind kind;
  int64_t size = 0;
  std::string reason;
  if (!KindOfPath(folder, kind, size, reason)) return FileProblem(PrintableText(folder) + ": " + reason);
  if (kind != PathKind::Folder) return FileProblem(PrintableText(folder) + ": not a folder");
  return 0;
}

int RunCommandLine(int argc, char** argv) {
  int at = 1;
  // The folder: -C's, else QVL_FOLDER's, else the current one.
  std::string folder;
  bool folder_given = false;
  if (at < argc && std::strcmp(argv[at], "-C") == 0) {
    if (at + 1 == argc) return UsageError("-C needs a folder");
    folder = argv[at + 1];
    folder_given = true;
    at += 2;
  } else if (at < argc && std::strncmp(argv[at], "-C", 2) == 0) {
    folder = argv[at] + 2;
    folder_given = true;
    at += 1;
  } else if (const char* from_environment = std::getenv("QVL_FOLDER"); from_environment != nullptr) {
    folder = from_environment;
    folder_given = !folder.empty();
  }
  if (folder_given && folder.empty()) return UsageError("-C needs a folder");
  const bool informs = at < argc && (std::strcmp(argv[at], "--help") == 0 || std::strcmp(argv[at], "-h") == 0 ||
                                     std::strcmp(argv[at], "--version") == 0);
  if (folder_given && !informs) {
    std::string reason;
    if (!EnterFolder(folder, reason)) return FileProblem(folder + ": " + reason);
  }
  if (at == argc) return kRunScreenProgram;

  const std::string first = argv[at];
  if (first == "--help" || first == "-h") {
    if (argc > at + 1) return UsageError("--help takes no arguments");
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (first == "--version") {
    if (argc > at + 1) return UsageError("--version takes no arguments");
    std::printf("%s\n", kVersion);
    return 0;
  }
  for (const Subcommand& s : Subcommands()) {
    if (first != s.name) continue;
    if (AsksForHelp(argv + at + 1, argc - at - 1)) {
      std::fputs(CommandHelp(s).c_str(), stdout);
      return 0;
    }
    // From here on the system runs without a screen: its file failures stop it the shell's way.
    SetPresenter(StartShellPresenter());
    UseCommandLineErrors();
    const int code = RunSubcommand(s, std::vector<std::string>(argv + at + 1, argv + argc));
    if (BookBackupRefused())
      std::fputs("qvl: no backup was kept for qvl undo: the folder's file system makes no hard links\n", stderr);
    std::fflush(nullptr);
    return code;
  }
  return UsageError("unknown command: " + first);
}

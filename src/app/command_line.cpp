#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/contact_commands.h"
#include "app/init_command.h"
#include "app/startup.h"
#include "app/sync_command.h"
#include "app/undo_command.h"
#include "config/ini_file.h"
#include "db/book_change.h"
#include "db/book_state.h"
#include "db/own_files.h"
#include "platform/plain_files.h"
#include "platform/presenter.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;  // the words after "qvl"
  const char* purpose;
  const char* options;  // what --help tells beside the usage, one option a line; nullptr: the
                        // command answers --help itself
  SubcommandFunction run;
};

constexpr const char* kBookOption = "  --book personal|business|misc  the book to work on (personal)\n";

// Another subcommand is one more row.
constexpr Subcommand kSubcommands[] = {
    {"export", "export [--book B] [--format vcard|csv] [FILE]",
     "write a book's contacts as vCard or CSV to FILE, or to standard output",
     "  --format vcard|csv  the format; else FILE's name says (.csv), else vCard\n",
     RunExportCommand},
    {"import",
     "import [--book B] [--format vcard|csv] [--add] [--charset C] [--columns N,N,...] [--report FILE] FILE|-",
     "add the contacts of a vCard or CSV file (- reads standard input) to a book",
     "  --format vcard|csv  the format; else FILE's name says (.csv), else vCard\n"
     "  --add              add every contact under a new number, even one exported from this\n"
     "                     folder (by default that one replaces the record it came from)\n"
     "  --charset utf-8|cp1252|latin1  the CSV file's character set (UTF-8, UTF-16 by its BOM)\n"
     "  --columns N,N,...  the CSV columns' names, for a file without a header or over its own\n"
     "  --report FILE      write a line for every contact that lost something\n",
     RunImportCommand},
    {"search", "search [--book B] [--all] TEXT",
     "list the contacts whose first or last name, company or country holds TEXT",
     "  --all              look in every field (phones, city, notes, ...)\n"
     "Exits 1 when no contact matches.\n",
     RunSearchCommand},
    // sync tells its own options.
    {"sync", "sync [--book B] [--dry-run] [--conflict book|folder] [--force] DIR",
     "keep a book and a vCard folder (one .vcf file a contact) in step both ways", nullptr, RunSyncCommand},
    {"undo", "undo [--book B] [--dry-run]",
     "take back the last change of a book (New, Edit, Delete, an import, a sync); undo again redoes it",
     "  --dry-run          list the contacts that would come back, go or change; change nothing\n"
     "Exit codes: 0 done, 1 nothing to undo or a file problem, 2 usage, 75 the screen program is\n"
     "running in this folder (try again later).\n",
     RunUndoCommand},
    {"init", "init [FOLDER]", "make a folder ready for qvl: a zips.db and a qvl.ini", "", RunInitCommand},
};

constexpr const char* kVersion = "qvl (Quorvel) 1.0";

std::string CommandHelp(const Subcommand& s) {
  std::string text = std::string("usage: qvl [-C FOLDER] ") + s.usage + "\n" + s.purpose + ".\n";
  if (std::string_view(s.name) != "init") text += kBookOption;
  text += s.options;
  return text;
}

// --help or -h among a command's options.
bool AsksForHelp(char** words, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(words[i], "--") == 0) return false;
    if (std::strcmp(words[i], "--help") == 0 || std::strcmp(words[i], "-h") == 0) return true;
  }
  return false;
}

}  // namespace

std::string UsageText() {
  std::string text = "usage: qvl [-C FOLDER]\n";
  for (const Subcommand& s : kSubcommands) text += std::string("       qvl [-C FOLDER] ") + s.usage + "\n";
  text += "       qvl --help | --version | COMMAND --help\n\n";
  text += "Without a command qvl is the address book on this terminal.\n";
  for (const Subcommand& s : kSubcommands) {
    std::string name = s.name;
    name.resize(8, ' ');
    text += "  " + name + s.purpose + "\n";
  }
  text +=
      "qvl works in the folder of qvl.ini: the current one, the one -C names, or else the one\n"
      "QVL_FOLDER names. The book (B) is the personal one unless --book names business or misc;\n"
      "the format follows FILE's name (.vcf, .csv), else vCard.\n";
  return text;
}

// Problems quote settings, file names and arguments: cleaned as the run-time error cleans them,
// so no control byte of theirs reaches the terminal.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "qvl: %s\nTry 'qvl --help'.\n", PrintableText(problem).c_str());
  return 2;
}

void SplitOptionWord(const std::string& word, std::string& name, std::string& value, bool& has_value) {
  const size_t eq = word.find('=');
  has_value = eq != std::string::npos;
  name = has_value ? word.substr(0, eq) : word;
  value = has_value ? word.substr(eq + 1) : std::string();
}

int FileProblem(const std::string& message) {
  std::fprintf(stderr, "qvl: %s\n", PrintableText(message).c_str());
  return 1;
}

int SettleNamedBook(const std::string& book_name, std::string& book) {
  WriteSettingsIfMissing();
  if (!FileExists(kIniFileName)) return FileProblem(kNoIniMessage);
  if (const std::string bad = BadBookSetting(); !bad.empty()) return FileProblem(PrintableText(bad));
  const char* key = book_name == "business" ? "businessfile" : book_name == "misc" ? "miscfile" : "qvlfile";
  book = IniReadString(key, kIniFileName);
  if (book.empty()) return FileProblem(std::string(kIniFileName) + ": " + key + " names no book file");
  CurrentBookFile = book;
  CurrentBookTitle = book_name == "business" ? kBusinessTitle : book_name == "misc" ? kMiscTitle : kPersonalTitle;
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
  for (const Subcommand& s : kSubcommands) {
    if (first != s.name) continue;
    if (s.options != nullptr && AsksForHelp(argv + at + 1, argc - at - 1)) {
      std::fputs(CommandHelp(s).c_str(), stdout);
      return 0;
    }
    // From here on the system runs without a screen: its file failures stop it the shell's way.
    SetPresenter(StartShellPresenter());
    UseCommandLineErrors();
    const int code = s.run(std::vector<std::string>(argv + at + 1, argv + argc));
    if (BookBackupRefused())
      std::fputs("qvl: no backup was kept for qvl undo: the folder's file system makes no hard links\n", stderr);
    std::fflush(nullptr);
    return code;
  }
  return UsageError("unknown command: " + first);
}

#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#include "app/contact_commands.h"
#include "app/init_command.h"
#include "app/sync_command.h"
#include "platform/presenter.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"

namespace {

struct Subcommand {
  const char* name;
  const char* usage;  // the words after "qvl"
  const char* purpose;
  SubcommandFunction run;
};

// Another subcommand is one more row.
constexpr Subcommand kSubcommands[] = {
    {"export", "export [--book personal|business|misc] [--format vcard|csv] [FILE]",
     "write a book's contacts as vCard or CSV to FILE, or to standard output", RunExportCommand},
    {"import", "import [--book personal|business|misc] [--format vcard|csv] FILE|-",
     "add the contacts of a vCard or CSV file (- reads standard input) to a book", RunImportCommand},
    {"search", "search [--book personal|business|misc] TEXT",
     "list the contacts whose first or last name, company or country holds TEXT", RunSearchCommand},
    {"sync", "sync [--book personal|business|misc] [--dry-run] [--conflict book|folder] [--force] DIR",
     "keep a book and a vCard folder (one .vcf file a contact) in step both ways", RunSyncCommand},
    {"init", "init [FOLDER]", "make a folder ready for qvl: a zips.db and a qvl.ini", RunInitCommand},
};

constexpr const char* kVersion = "qvl (Quorvel) 1.0";

}  // namespace

std::string UsageText() {
  std::string text = "usage: qvl\n";
  for (const Subcommand& s : kSubcommands) text += std::string("       qvl ") + s.usage + "\n";
  text += "       qvl --help | --version\n\n";
  text += "Without arguments qvl is the address book on this terminal.\n";
  for (const Subcommand& s : kSubcommands) {
    std::string name = s.name;
    name.resize(8, ' ');
    text += "  " + name + s.purpose + "\n";
  }
  text +=
      "Run it in the folder of qvl.ini. The book is the personal one unless --book names another;\n"
      "the format follows FILE's name (.vcf, .csv), else vCard.\n";
  return text;
}

// Problems quote settings, file names and arguments: cleaned as the run-time error cleans them,
// so no control byte of theirs reaches the terminal.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "qvl: %s\n%s", PrintableText(problem).c_str(), UsageText().c_str());
  return 2;
}

int FileProblem(const std::string& message) {
  std::fprintf(stderr, "qvl: %s\n", PrintableText(message).c_str());
  return 1;
}

int RunCommandLine(int argc, char** argv) {
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    if (argc > 2) return UsageError("--help takes no arguments");
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (first == "--version") {
    if (argc > 2) return UsageError("--version takes no arguments");
    std::printf("%s\n", kVersion);
    return 0;
  }
  for (const Subcommand& s : kSubcommands) {
    if (first != s.name) continue;
    // From here on the system runs without a screen: its file failures stop it the shell's way.
    SetPresenter(StartShellPresenter());
    UseCommandLineErrors();
    const int code = s.run(std::vector<std::string>(argv + 2, argv + argc));
    std::fflush(nullptr);
    return code;
  }
  return UsageError("unknown command: " + first);
}

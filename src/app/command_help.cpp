// qvl --help and each command's --help, told from the command table.
#include <algorithm>
#include <string>

#include "app/command_line.h"

namespace {

constexpr const char* kUsageStart = "usage: qvl [-C FOLDER] ";
// The column an option's help starts at, after the option and its value.
constexpr size_t kOptionHelpColumn = 21;

// "  --format vcard|csv  the format; ...", the help's later lines under its first.
std::string OptionLines(const CommandOption& option) {
  std::string text = std::string("  ") + option.name;
  if (option.value != nullptr) text.append(" ").append(option.value);
  text.resize(std::max(text.size() + 2, kOptionHelpColumn), ' ');
  for (const char* c = option.help; *c != '\0'; ++c) {
    text += *c;
    if (*c == '\n') text.append(kOptionHelpColumn, ' ');
  }
  return text + "\n";
}

}  // namespace

std::string CommandHelp(const Subcommand& command) {
  std::string text = std::string(kUsageStart) + command.usage + "\n" + command.purpose + ".\n";
  for (const CommandOption* option : command.options) text += OptionLines(*option);
  return text + command.notes;
}

std::string UsageText() {
  std::string text = "usage: qvl [-C FOLDER]\n";
  for (const Subcommand& s : Subcommands()) text += std::string("       qvl [-C FOLDER] ") + s.usage + "\n";
  text += "       qvl --help | --version | COMMAND --help\n\n";
  text += "Without a command qvl is the address book on this terminal.\n";
  size_t width = 0;
  for (const Subcommand& s : Subcommands()) width = std::max(width, std::string_view(s.name).size() + 2);
  for (const Subcommand& s : Subcommands()) {
    std::string name = s.name;
    name.resize(width, ' ');
    text += "  " + name + s.purpose + "\n";
  }
  text +=
      "qvl works in the folder of qvl.ini: the current one, the one -C names, or else the one\n"
      "QVL_FOLDER names. The book (B) is the personal one unless --book names business or misc;\n"
      "the format follows FILE's name (.vcf, .csv), else vCard.\n";
  return text;
}

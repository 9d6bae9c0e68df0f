/*
 * Checks how a command's words become a CommandRequest, and that the help texts agree with the
 * table behind them. Command finds a row of Subcommands() by name, and ParseCommandWords reads the
 * words by that row, filling either the request or the problem text. The first test runs a table
 * of sound and unsound lines, then looks at the fields of a few requests. The second walks the
 * whole table and compares each row with its usage line and its help.
 */
#include "app/command_line.h"

#include <string>
#include <vector>

#include "support/qvl_test.h"

namespace {

// Looks the row up by name. An unknown name is recorded as a failure and the first row is
// returned, so the caller still has a valid reference and the test runs on to its end.
const Subcommand& Command(const std::string& name) {
  for (const Subcommand& s : Subcommands())
    if (name == s.name) return s;
  ADD_FAILURE() << "no command " << name;
  return Subcommands()[0];
}

// Every command reads its words through its row; what a word may be depends only on that row.
TEST(CommandLineTest, OptionsAndOperandsByTheCommandsRow) {
  // One line of words for one command, with the exact problem text expected.
  struct Case {
    const char* command;
    std::vector<std::string> words;
    const char* problem;  // "" when the words are sound
  } cases[] = {
      // An option in the place of a value is no value, whichever option it is.
      {"import", {"--report", "--add", "x"}, "--report needs a value"},
      {"import", {"--columns", "-x", "f"}, "--columns needs a value"},
      {"import", {"f", "--report"}, "--report needs a value"},
      {"import", {"--report=", "f"}, "--report needs a file"},
      {"import", {"--columns=", "f"}, "--columns needs the columns' names"},
      // Another command's option is unknown here.
      {"search", {"--add", "x"}, "unknown option --add"},
      {"export", {"--all"}, "unknown option --all"},
      {"init", {"--book", "misc"}, "unknown option --book"},
      {"sync", {"-x", "d"}, "unknown option -x"},
      {"search", {"--all=1", "x"}, "--all takes no value"},
      {"export", {"--book=work"}, "--book is personal, business or misc, not work"},
      {"sync", {"--conflict", "", "d"}, "--conflict is book or folder, not "},
      {"import", {"--charset", "cp437", "f"}, "--charset is utf-8, cp1252 or latin1, not cp437"},
      {"import", {"--format", "vcards", "f"}, "--format is vcard or csv, not vcards"},
      {"export", {"a", "b"}, "export writes one file"},
      {"sync", {}, "sync pairs a book with one folder"},
      {"import", {"--", "--add", "f"}, "import reads one file (- for standard input)"},
      // Sound lines.
      {"import", {"--report=--add", "--charset", "UTF8", "-"}, ""},
      {"search", {"--", "--all"}, ""},
      {"export", {"--format=vcf"}, ""},
      {"sync", {"d", "--conflict=folder", "--dry-run", "--book", "business"}, ""},
      {"init", {}, ""},
  };
  // Request and problem are made anew for each case, so nothing left by one line can reach the
  // next.
  for (const Case& c : cases) {
    CommandRequest request;
    std::string problem;
    const bool sound = ParseCommandWords(Command(c.command), c.words, request, problem);
    // The result must be true exactly when the expected text is empty; the next check then holds a
    // sound line to leaving the problem empty.
    EXPECT_EQ(sound, *c.problem == '\0') << c.command << " " << testing::PrintToString(c.words);
    EXPECT_EQ(problem, c.problem) << c.command << " " << testing::PrintToString(c.words);
  }

  CommandRequest import;
  std::string problem;
  // Here --add stands twice: after the equals sign it is the report's file name, on its own it is
  // the flag. The single dash at the end is an operand, not an option.
  ASSERT_TRUE(ParseCommandWords(Command("import"), {"--report=--add", "--add", "--format", "csv", "-"}, import, problem));
  EXPECT_EQ(import.report, "--add");
  EXPECT_TRUE(import.add);
  EXPECT_EQ(import.format, "csv");
  EXPECT_EQ(import.operands, std::vector<std::string>{"-"});
  // No --book was given, so the name falls back to the personal book.
  EXPECT_EQ(BookNameOf(import), "personal");

  CommandRequest sync;
  // The folder comes before the options, and values are given both ways, after an equals sign and
  // as the next word.
  ASSERT_TRUE(ParseCommandWords(Command("sync"), {"d", "--conflict=folder", "--dry-run", "--book", "misc"}, sync, problem));
  EXPECT_EQ(sync.conflict, "folder");
  EXPECT_TRUE(sync.dry_run);
  EXPECT_FALSE(sync.force);
  EXPECT_EQ(sync.book_name, "misc");
  EXPECT_EQ(sync.operands, std::vector<std::string>{"d"});

  CommandRequest search;
  // After the bare -- the word --all is text to search for, so the flag must stay off.
  ASSERT_TRUE(ParseCommandWords(Command("search"), {"--", "--all"}, search, problem));
  EXPECT_FALSE(search.all);
  EXPECT_EQ(search.operands, std::vector<std::string>{"--all"});

  // --book and --all-books contradict each other whichever book is named, the default one too.
  for (const char* book : {"personal", "misc"}) {
    CommandRequest birthdays;
    // Parsing accepts the pair, since each option is sound by itself. The row's own check refuses
    // the combination with 2.
    ASSERT_TRUE(ParseCommandWords(Command("birthdays"), {"--book", book, "--all-books"}, birthdays, problem));
    EXPECT_EQ(Command("birthdays").check(birthdays), 2) << book;
  }
}

// A command's usage line and --help tell every option its row takes, so the three cannot drift.
TEST(CommandLineTest, EveryCommandsHelpComesFromItsRow) {
  for (const Subcommand& s : Subcommands()) {
    const std::string help = CommandHelp(s);
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The blank after the name keeps a longer name from passing.
    EXPECT_EQ(help.rfind(std::string("usage: qvl [-C FOLDER] ") + s.name + " ", 0), 0u) << help;
    // The line end is part of the text sought, so the row's usage must reach to the end of its
    // line in the general usage.
    EXPECT_NE(UsageText().find(std::string("qvl [-C FOLDER] ") + s.usage + "\n"), std::string::npos) << s.name;
    for (const CommandOption* option : s.options) {
      EXPECT_NE(std::string(s.usage).find(std::string("[") + option->name), std::string::npos)
          << s.name << " " << option->name;
      // The option must open a help line of its own; the blank behind it keeps --all from being
      // satisfied by --all-books.
      EXPECT_NE(help.find(std::string("\n  ") + option->name + " "), std::string::npos) << s.name << " " << option->name;
      // An option without a value needs a flag to set, and one with a value needs a text to store
      // it in.
      EXPECT_TRUE(option->value == nullptr ? option->flag != nullptr : option->text != nullptr) << option->name;
    }
  }
  EXPECT_EQ(CommandHelp(Command("search")),
            "usage: qvl [-C FOLDER] search [--book B] [--all] [--mutt] TEXT\n"
            "list the contacts whose first or last name, company or country holds TEXT.\n"
            "  --book personal|business|misc  the book to work on (personal)\n"
            "  --all              look in every field (phones, city, notes, ...)\n"
            "  --mutt             answer a mail program's address query (mutt, neomutt, aerc): a\n"
            "                     line, then address<TAB>name<TAB>company for each e-mail address\n"
            "                     of a contact whose name, company or address holds TEXT\n"
            "Exits 1 when no contact matches. In a mail program's configuration:\n"
            "  set query_command = \"qvl -C FOLDER search --mutt %s\"\n");
}

}  // namespace

// The subcommands of qvl, one row each. A new command is a row here and the function it names.
#include "app/birthdays_command.h"
#include "app/command_line.h"
#include "app/contact_commands.h"
#include "app/init_command.h"
#include "app/sync_command.h"
#include "app/undo_command.h"
#include "db/book_state.h"
#include "interchange/text_codec.h"

namespace {

// The options, each told once; a command lists those it takes.
constexpr CommandOption kBook = {.name = "--book", .value = "personal|business|misc",
                                 .help = "the book to work on (personal)", .text = &CommandRequest::book_name,
                                 .accepts = [](std::string_view value) { return BookNamed(value) != nullptr; }};
// vcf, the files' ending, is vcard too.
constexpr bool FormatNamed(std::string_view value) { return value == "vcard" || value == "vcf" || value == "csv"; }
// The value text serves the help and the error message, while FormatNamed decides what is taken.
// So "vcf" passes though it is not shown, and the request keeps the word as typed: code that reads
// format must know both "vcard" and "vcf".
constexpr CommandOption kFormat = {.name = "--format", .value = "vcard|csv",
                                   .help = "the format; else FILE's name says (.csv), else vCard",
                                   .text = &CommandRequest::format, .accepts = FormatNamed};
// Same name and same field as kFormat, with a help text of its own because import can also tell
// the format from standard input's first line. A command lists one of the two.
constexpr CommandOption kImportFormat = {
    .name = "--format", .value = "vcard|csv",
    .help = "the format; else FILE's name says (.csv), or standard input's first\n"
            "line (BEGIN:VCARD), else vCard",
    .text = &CommandRequest::format, .accepts = FormatNamed};
// A null value makes this a flag: "--add=yes" is refused with "--add takes no value", and a word
// after --add is an operand. The line breaks in the help need no indent here, since OptionLines
// sets the later lines under the first.
constexpr CommandOption kAdd = {.name = "--add", .value = nullptr,
                                .help = "add every contact under a new number, even one exported from this\n"
                                        "folder (by default that one replaces the record it came from)\n"
                                        "or one the book holds already (by default left out)",
                                .flag = &CommandRequest::add};
// The names in value are for the help and the message, as accepts makes the choice. "--charset
// cp437" is answered with "--charset is utf-8, cp1252 or latin1, not cp437".
constexpr CommandOption kCharset = {
    .name = "--charset", .value = "utf-8|cp1252|latin1",
    .help = "the CSV file's character set (UTF-8, UTF-16 by its BOM)", .text = &CommandRequest::charset,
    // Any name of the three; code page 437 is the book's own, never a CSV file's.
    .accepts = [](std::string_view value) {
      // Left unset until CharsetNamed succeeds; the && keeps it from being read before that.
      Charset charset;
      return CharsetNamed(value, charset) && charset != Charset::Cp437;
    }};
// With no accepts and no "|" in value, any text but the empty one is taken: "--columns=" gives
// "--columns needs the columns' names". The names themselves are not looked at here.
constexpr CommandOption kColumns = {.name = "--columns", .value = "N,N,...",
                                    .help = "the CSV columns' names, for a file without a header or over its own",
                                    .text = &CommandRequest::columns, .needs = "the columns' names"};
// A lone "-" counts as a value, not as an option, so "--report -" works. A file whose name starts
// with a dash has to be given as "--report=-name".
constexpr CommandOption kReport = {.name = "--report", .value = "FILE",
                                   .help = "write a line for every contact that lost something to FILE\n"
                                           "(- for standard output)",
                                   .text = &CommandRequest::report, .needs = "a file"};
// Option names are compared whole, so "--all" and "--all-books" cannot be taken for each other,
// and neither can be shortened.
constexpr CommandOption kAll = {.name = "--all", .value = nullptr,
                                .help = "look in every field (phones, city, notes, ...)", .flag = &CommandRequest::all};
constexpr CommandOption kMutt = {.name = "--mutt", .value = nullptr,
                                 .help = "answer a mail program's address query (mutt, neomutt, aerc): a\n"
                                         "line, then address<TAB>name<TAB>company for each e-mail address\n"
                                         "of a contact whose name, company or address holds TEXT",
                                 .flag = &CommandRequest::mutt};
constexpr CommandOption kVCard = {.name = "--vcard", .value = nullptr,
                                  .help = "print the contact's card, as export writes it",
                                  .flag = &CommandRequest::vcard};
// Three options are called --dry-run and set the same field; they differ in the help. A command
// may list only one of them, because the parser takes the first that matches the name.
constexpr CommandOption kDryRun = {.name = "--dry-run", .value = nullptr,
                                   .help = "print what would be added, changed and deleted; change nothing",
                                   .flag = &CommandRequest::dry_run};
// There is no accepts, so the "|" in value makes its parts the choices. An empty value is none of
// them and is refused, which leaves an empty conflict field to mean that the option was not given.
constexpr CommandOption kConflict = {.name = "--conflict", .value = "book|folder",
                                     .help = "a field changed differently on both sides takes the book's or\n"
                                             "the folder's value; without it the contact is left alone (exit 10)",
                                     .text = &CommandRequest::conflict};
constexpr CommandOption kForce = {.name = "--force", .value = nullptr,
                                  .help = "go on where the sync would delete all or most of one side",
                                  .flag = &CommandRequest::force};

// An option row cannot say that two options exclude each other, so CheckBirthdaysOptions refuses
// this one together with --book.
constexpr CommandOption kAllBooks = {.name = "--all-books", .value = nullptr, .help = "the dates of all three books",
                                    .flag = &CommandRequest::all_books};
// Stored as text; CheckBirthdaysOptions tests the number. "--days -5" does not get that far, since
// "-5" looks like an option and the parser says that --days needs a value, while "--days=-5" is
// refused by the check.
constexpr CommandOption kDays = {.name = "--days", .value = "N", .help = "the days listed, today the first (30)",
                                 .text = &CommandRequest::days, .needs = "a number of days"};
// Any text but the empty one passes the parser, and CheckBirthdaysOptions then refuses what is no
// date. It takes MM/DD without a year too.
constexpr CommandOption kFrom = {.name = "--from", .value = "DATE",
                                 .help = "the first day listed instead of today (MM/DD/YYYY, YYYY-MM-DD)",
                                 .text = &CommandRequest::from, .needs = "a date"};
// "-" is passed on as it stands, and WriteIcs takes it for standard output.
constexpr CommandOption kIcs = {.name = "--ics", .value = "FILE",
                                .help = "write every date as a yearly event to the iCalendar file FILE\n"
                                        "(- for standard output)",
                                .text = &CommandRequest::ics, .needs = "a file"};
// The folder has to exist already: CheckBirthdaysOptions reports a name that is not a folder
// before anything is prepared.
constexpr CommandOption kCalendar = {.name = "--calendar", .value = "DIR",
                                     .help = "keep the calendar folder DIR (one .ics file an event) up to date",
                                     .text = &CommandRequest::calendar, .needs = "a folder"};
// The parser takes it without --calendar; CheckBirthdaysOptions is what refuses that.
constexpr CommandOption kCalendarDryRun = {.name = "--dry-run", .value = nullptr,
                                           .help = "with --calendar: print what would be added, changed and\n"
                                                   "removed; change nothing",
                                           .flag = &CommandRequest::dry_run};

constexpr CommandOption kUndoDryRun = {.name = "--dry-run", .value = nullptr,
                                       .help = "list the contacts that would come back, go or change; change nothing",
                                       .flag = &CommandRequest::dry_run};

// The lists hold pointers, so commands can share an option such as kBook. Their order is the order
// in the command's --help. The rows below keep only a span of each list, so the lists must live as
// long as the table.
constexpr const CommandOption* kExportOptions[] = {&kBook, &kFormat};
constexpr const CommandOption* kImportOptions[] = {&kBook, &kImportFormat, &kAdd, &kCharset, &kColumns, &kReport};
constexpr const CommandOption* kSearchOptions[] = {&kBook, &kAll, &kMutt};
constexpr const CommandOption* kShowOptions[] = {&kBook, &kVCard};
// Takes kCalendarDryRun where sync takes kDryRun, so that the help tells of --calendar.
constexpr const CommandOption* kBirthdaysOptions[] = {&kBook, &kAllBooks, &kDays, &kFrom, &kIcs, &kCalendar,
                                                     &kCalendarDryRun};
constexpr const CommandOption* kSyncOptions[] = {&kBook, &kDryRun, &kConflict, &kForce};
constexpr const CommandOption* kUndoOptions[] = {&kBook, &kUndoDryRun};

constexpr Subcommand kSubcommands[] = {
    {.name = "export",
     .usage = "export [--book B] [--format vcard|csv] [FILE]",
     .purpose = "write a book's contacts as vCard or CSV to FILE, or to standard output",
     .options = kExportOptions,
     .least_operands = 0, .most_operands = 1, .operand_problem = "export writes one file",
     .needs = kNeedsFolder,
     .run = RunExportCommand},
    {.name = "import",
     .usage = "import [--book B] [--format vcard|csv] [--add] [--charset C] [--columns N,N,...] [--report FILE] "
              "FILE|-",
     .purpose = "add the contacts of a vCard or CSV file (- reads standard input) to a book",
     .options = kImportOptions,
     .least_operands = 1, .most_operands = 1, .operand_problem = "import reads one file (- for standard input)",
     // It rewrites a book and the record counter.
     .needs = kNeedsFolder | kNeedsLock,
     .run = RunImportCommand},
    {.name = "search",
     .usage = "search [--book B] [--all] [--mutt] TEXT",
     .purpose = "list the contacts whose first or last name, company or country holds TEXT",
     .options = kSearchOptions,
     .least_operands = 1, .most_operands = 1, .operand_problem = "search takes one text",
     .needs = kNeedsFolder,
     .run = RunSearchCommand,
     .check = CheckSearchText,
     .notes = "Exits 1 when no contact matches. In a mail program's configuration:\n"
              "  set query_command = \"qvl -C FOLDER search --mutt %s\"\n"},
    {.name = "show",
     .usage = "show [--book B] [--vcard] TEXT|NUMBER",
     .purpose = "print a contact whole: its fields and everything its card holds",
     .options = kShowOptions,
     .least_operands = 1, .most_operands = 1, .operand_problem = "show takes one text or record number",
     .needs = kNeedsFolder,
     .run = RunShowCommand,
     .check = CheckSearchText,
     .notes = "A number names the record of that number; a text, every contact the search finds.\n"
              "Exits 1 when none is found.\n"},
    {.name = "birthdays",
     .usage = "birthdays [--book B] [--all-books] [--days N] [--from DATE] [--ics FILE] [--calendar DIR] [--dry-run]",
     .purpose = "list the coming birthdays and important dates, or write them as a calendar",
     .options = kBirthdaysOptions,
     .least_operands = 0, .most_operands = 0,
     .operand_problem = "birthdays takes no file; --ics FILE or --calendar DIR names one",
     // It only reads the books, so it runs beside the screen program.
     .needs = kNeedsFolder,
     .run = RunBirthdaysCommand,
     .check = CheckBirthdaysOptions,
     .notes = "Exits 1 when no date falls in the days listed.\n"},
    {.name = "sync",
     .usage = "sync [--book B] [--dry-run] [--conflict book|folder] [--force] DIR",
     .purpose = "keep a book and a vCard folder (one .vcf file a contact) in step both ways",
     .options = kSyncOptions,
     .least_operands = 1, .most_operands = 1, .operand_problem = "sync pairs a book with one folder",
     // It writes the book; a copy at work in the folder is a reason to come back later.
     .needs = kNeedsFolder | kNeedsLock | kBusyIsTemporary,
     .run = RunSyncCommand,
     .check = CheckSyncFolder,
     .notes = "Exit codes: 0 in step; 10 the rest synced, but conflicts or cards that cannot be read\n"
              "were left alone; 1 a file problem stopped it (a failed write: its run-time error number);\n"
              "11 stopped by the guard against deleting most of a side; 12 DIR is another book's card\n"
              "folder; 2 usage; 75 the screen program is running in this folder (try again later).\n"},
    {.name = "undo",
     .usage = "undo [--book B] [--dry-run]",
     .purpose = "take back the last change of a book; a second undo redoes it",
     .options = kUndoOptions,
     .least_operands = 0, .most_operands = 0, .operand_problem = "undo takes no operand",
     // It writes the book, as the sync does, and like the sync it comes back later.
     .needs = kNeedsFolder | kNeedsLock | kBusyIsTemporary,
     .run = RunUndoCommand,
     .notes = "Exit codes: 0 done, 1 nothing to undo or a file problem, 2 usage, 75 the screen program is\n"
              "running in this folder (try again later).\n"},
    {.name = "init",
     .usage = "init [FOLDER]",
     .purpose = "make a folder ready for qvl: a zips.db and a qvl.ini",
     .options = {},
     .least_operands = 0, .most_operands = 1, .operand_problem = "init makes one folder ready",
     .needs = kNeedsNothing,
     .run = RunInitCommand,
     .check = CheckInitFolder},
};

}  // namespace

// The span refers to the constant table, which lasts for the whole run, so a caller may keep it or
// pointers to its rows.
std::span<const Subcommand> Subcommands() { return kSubcommands; }

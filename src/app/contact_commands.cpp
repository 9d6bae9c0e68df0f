#include "app/contact_commands.h"

#include <cstdio>
#include <string>

#include "db/book_state.h"
#include "db/own_files.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "lookup/zip_database.h"
#include "config/ini_file.h"
#include "interchange/birthday_list.h"
#include "interchange/book_dates.h"
#include "interchange/calendar_folder.h"
#include "interchange/calendar_write.h"
#include "interchange/export_book.h"
#include "interchange/ical_writer.h"
#include "interchange/import_book.h"
#include "interchange/record_uid.h"
#include "interchange/search_book.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"
#include "screen/video.h"

namespace {

constexpr const char* kStandardInput = "(standard input)";
constexpr const char* kStandardOutput = "(standard output)";

struct Options {
  std::string book = "personal";
  bool book_given = false;
  std::string format;  // empty: from the file's name
  bool add = false;    // import: every contact under a new number
  bool all = false;    // search: every field
  std::string charset, columns, report;
  bool all_books = false, dry_run = false;  // birthdays
  std::string days, from, ics, calendar;
  std::vector<std::string> operands;
};

// What options a command takes, besides --book.
enum OptionSet : unsigned {
  kFormat = 1, kAdd = 2, kAll = 4, kCharset = 8, kColumns = 16, kReport = 32, kBirthdays = 64
};

// The options, as "--book business" or "--book=business", anywhere before "--".
bool ParseOptions(const std::vector<std::string>& words, unsigned allowed, Options& options,
                  std::string& problem) {
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (options_end || w == "-" || w.empty() || w[0] != '-') {
      options.operands.push_back(w);
      continue;
    }
    if (w == "--") {
      options_end = true;
      continue;
    }
    std::string name, value;
    bool has_value = false;
    SplitOptionWord(w, name, value, has_value);
    struct Known {
      const char* name;
      unsigned set;  // 0: every command's
      bool takes_value;
    };
    static constexpr Known kKnown[] = {{"--book", 0, true},       {"--format", kFormat, true},
                                       {"--add", kAdd, false},    {"--all", kAll, false},
                                       {"--charset", kCharset, true}, {"--columns", kColumns, true},
                                       {"--report", kReport, true},
                                       {"--all-books", kBirthdays, false}, {"--dry-run", kBirthdays, false},
                                       {"--days", kBirthdays, true},  {"--from", kBirthdays, true},
                                       {"--ics", kBirthdays, true},   {"--calendar", kBirthdays, true}};
    const Known* known = nullptr;
    for (const Known& k : kKnown)
      if (name == k.name && (k.set == 0 || (allowed & k.set) != 0)) known = &k;
    if (known == nullptr) {
      problem = "unknown option " + name;
      return false;
    }
    if (!known->takes_value) {
      if (has_value) {
        problem = name + " takes no value";
        return false;
      }
      (name == "--add" ? options.add : name == "--all" ? options.all : name == "--all-books" ? options.all_books
                                                                                             : options.dry_run) = true;
      continue;
    }
    if (!has_value) {
      if (i + 1 == words.size()) {
        problem = name + " needs a value";
        return false;
      }
      value = words[++i];
    }
    if (name == "--book") {
      if (value != "personal" && value != "business" && value != "misc") {
        problem = "--book is personal, business or misc, not " + value;
        return false;
      }
      options.book = value;
      options.book_given = true;
    } else if (name == "--days" || name == "--from" || name == "--ics" || name == "--calendar") {
      if (value.empty()) {
        problem = name + " needs a value";
        return false;
      }
      (name == "--days" ? options.days : name == "--from" ? options.from : name == "--ics" ? options.ics
                                                                                         : options.calendar) = value;
    } else if (name == "--format") {
      if (value != "vcard" && value != "csv") {
        problem = "--format is vcard or csv, not " + value;
        return false;
      }
      options.format = value;
    } else if (name == "--charset") {
      Charset charset;
      if (!CharsetNamed(value, charset) || charset == Charset::Cp437) {
        problem = "--charset is utf-8, cp1252 or latin1, not " + value;
        return false;
      }
      options.charset = value;
    } else if (name == "--columns") {
      if (value.empty()) {
        problem = "--columns needs the columns' names";
        return false;
      }
      options.columns = value;
    } else {
      if (value.empty()) {
        problem = "--report needs a file";
        return false;
      }
      options.report = value;
    }
  }
  return true;
}

ContactFormat FormatOf(const Options& options, const std::string& file) {
  if (options.format == "csv") return ContactFormat::Csv;
  if (options.format == "vcard") return ContactFormat::VCard;
  return FormatForFileName(file);
}

// The settings and files a subcommand needs, as the screen program needs them, and the book
// it works on made the current book of this run (its order rule is then the one that holds).
// Nothing is written, not even the lock file, before zips.db is known to be there. A command
// that changes the folder holds its lock for the run: never beside a copy at work there,
// whose next change would drop this one's. A missing qvl.ini is made with the defaults as at
// start-up, also under the lock, so a command that only reads takes it for that. Returns 0,
// or the exit code of the problem it reported.
int PrepareBook(const Options& options, bool changes_folder, std::string& book) {
  if (!FileReadable(kZipDatabaseName)) {
    FileProblem(kNoZipDatabaseMessage);
    return FileProblem("this is no qvl folder: run 'qvl init' to make it one, or give -C FOLDER");
  }
  if ((changes_folder || !FileExists(kIniFileName)) && !TakeFolderLock()) return FileProblem(kAlreadyRunning);
  return SettleNamedBook(options.book, book);
}

// The progress line: on a terminal only, once a transfer has taken half a second, and
// rewritten in place as the figure changes.
struct Progress {
  const char* verb = "";
  int64_t started = -1;  // BIOS ticks
  std::string shown;
};
Progress progress;

constexpr int64_t kTicksBeforeProgress = 9;

void ShowProgress(int64_t done, int64_t total) {
  const int64_t now = BiosTicks();
  if (progress.started < 0) progress.started = now;
  const int64_t elapsed = now >= progress.started ? now - progress.started : kTicksBeforeProgress;
  if (elapsed < kTicksBeforeProgress || !StandardErrorIsTerminal()) return;
  std::string line = progress.verb;
  line += ' ';
  line += std::to_string(total > 0 ? done * 100 / total : done / (1024 * 1024));
  line += total > 0 ? "%" : " MB read";
  if (line == progress.shown) return;
  std::string out = "\r" + line;
  if (line.size() < progress.shown.size()) out += std::string(progress.shown.size() - line.size(), ' ');
  std::fputs(out.c_str(), stderr);
  std::fflush(stderr);
  progress.shown = line;
}

void StartProgress(const char* verb) {
  progress = Progress();
  progress.verb = verb;
}

void EndProgress() {
  if (progress.shown.empty()) return;
  std::fprintf(stderr, "\r%s\r", std::string(progress.shown.size(), ' ').c_str());
  progress.shown.clear();
}

// A report begun for an import that failed goes again: the failure wrote nothing.
void DropReport(DosFile& report, const std::string& name) {
  if (name.empty()) return;
  FileTryClose(report);
  RemoveFileQuietly(name);
}

std::string Contacts(int64_t n) { return std::to_string(n) + (n == 1 ? " contact" : " contacts"); }

std::string Counted(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& words) {
  Options options;
  std::string problem;
  if (!ParseOptions(words, kFormat, options, problem)) return UsageError(problem);
  if (options.operands.size() > 1) return UsageError("export writes one file");
  const std::string file = options.operands.empty() ? "-" : options.operands[0];
  std::string book;
  // A vCard export gives the folder its id the first time, which writes qvl.ini under the
  // lock; beside a running copy, which holds the lock, it writes no UIDs instead and says so.
  bool makes_id = FormatOf(options, file) == ContactFormat::VCard && !HasFolderId();
  const bool without_uids = makes_id && FileReadable(kZipDatabaseName) && FileExists(kIniFileName) && !TakeFolderLock();
  if (without_uids) makes_id = false;
  if (const int code = PrepareBook(options, makes_id, book)) return code;

  DosFile out;
  if (file == "-") {
    FileAttachStandardOutput(out, kStandardOutput);
  } else {
    // Writing over the book (or the settings) would destroy what is being read, and over
    // the folder's other files what they hold.
    if (const OwnFileMatch own = OwnFileAt(file, book); own.kind != OwnFile::None)
      return FileProblem(file + ": is " + own.name + ", which export would overwrite");
    if (!FileTryCreateOutput(out, file, problem)) return FileProblem(file + ": " + problem);
  }
  StartProgress("exporting");
  const int64_t count = ExportBook(book, FormatOf(options, file), out, ShowProgress, !without_uids);
  FileClose(out);
  EndProgress();
  std::fprintf(stderr, "exported %s from %s%s\n", Contacts(count).c_str(), PrintableText(book).c_str(),
               without_uids ? ", without UIDs: Quorvel runs in this folder, which has no id for them yet" : "");
  return 0;
}

int RunImportCommand(const std::vector<std::string>& words) {
  Options options;
  std::string problem;
  if (!ParseOptions(words, kFormat | kAdd | kCharset | kColumns | kReport, options, problem)) return UsageError(problem);
  if (options.operands.size() != 1) return UsageError("import reads one file (- for standard input)");
  const std::string file = options.operands[0];
  // An import rewrites a book and the record counter.
  std::string book;
  if (const int code = PrepareBook(options, true, book)) return code;

  // The report is made before the book changes, so that a report that cannot be written
  // stops the import; it is filled once the import has succeeded.
  DosFile report;
  if (!options.report.empty()) {
    if (const OwnFileMatch own = OwnFileAt(options.report, book); own.kind != OwnFile::None)
      return FileProblem(options.report + ": is " + own.name + ", which the report would overwrite");
    if (!FileTryCreateOutput(report, options.report, problem)) return FileProblem(options.report + ": " + problem);
  }
  DosFile in;
  const std::string name = file == "-" ? kStandardInput : file;
  if (file == "-")
    FileAttachStandardInput(in, kStandardInput);
  else if (!FileTryOpenInput(in, file, problem))
    return DropReport(report, options.report), FileProblem(file + ": " + problem);
  StartProgress("importing");
  LineInput lines = LinesOfFile(in, ShowProgress);
  ImportSummary summary;
  ReadError error;
  ImportOptions import;
  import.by_uid = !options.add;
  import.report = !options.report.empty();
  if (!options.charset.empty()) CharsetNamed(options.charset, import.csv.charset);
  for (size_t at = 0; !options.columns.empty();) {
    const size_t comma = options.columns.find(',', at);
    import.csv.columns.push_back(options.columns.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  const bool ok = ImportContacts(lines, FormatOf(options, file), book, summary, error, import);
  FileTryClose(in);
  EndProgress();
  if (!ok) {
    DropReport(report, options.report);
    // Appended piece by piece: ":" + a temporary draws GCC 12's false -Wrestrict.
    std::string where = name;
    if (error.line > 0) where.append(":").append(std::to_string(error.line));
    return FileProblem(where + ": " + error.reason);
  }
  if (!options.report.empty()) {
    TextWrite(report, summary.report);
    FileClose(report);
  }

  const ImportTally& t = summary.tally;
  std::string line = "imported " + Contacts(summary.imported + summary.replaced + summary.unchanged) + " into " +
                     PrintableText(book);
  if (summary.replaced + summary.unchanged > 0)
    line += " (" + std::to_string(summary.imported) + " added, " + std::to_string(summary.replaced) + " replaced, " +
            std::to_string(summary.unchanged) + " unchanged)";
  if (t.cut_fields > 0)
    line += ", " + Counted(t.cut_fields, "field cut to its length", "fields cut to their length");
  if (t.cut_regions > 0) line += ", " + Counted(t.cut_regions, "region cut", "regions cut");
  if (t.replaced > 0)
    line += ", " + Counted(t.replaced, "character", "characters") + " without a code page 437 form as \"?\"";
  if (t.skipped_empty > 0) line += ", " + Counted(t.skipped_empty, "empty contact", "empty contacts") + " left out";
  if (!t.ignored.empty()) {
    int64_t total = 0;
    std::string names;
    for (const auto& [property, count] : t.ignored) {
      total += count;
      names += (names.empty() ? "" : ", ") + PrintableText(property, kShownNameMost) + " " + std::to_string(count);
    }
    line += ", " + Counted(total, "property", "properties") + " with no field ignored (" + names + ")";
  }
  if (!t.ignored_columns.empty()) {
    std::string names;
    for (const std::string& column : t.ignored_columns)
      names += (names.empty() ? "" : ", ") + PrintableText(column, kShownNameMost);
    line += ", columns with no field ignored: " + names;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  return 0;
}

int RunSearchCommand(const std::vector<std::string>& words) {
  Options options;
  std::string problem;
  if (!ParseOptions(words, kAll, options, problem)) return UsageError(problem);
  if (options.operands.size() != 1) return UsageError("search takes one text");
  if (options.operands[0].empty()) return UsageError("the search text is empty");
  std::string text;
  int64_t unknown = 0;
  if (!AppendAsCp437(text, options.operands[0], Charset::Utf8, unknown))
    return UsageError("the search text is not UTF-8");
  std::string book;
  if (const int code = PrepareBook(options, false, book)) return code;

  DosFile out;
  FileAttachStandardOutput(out, kStandardOutput);
  // A character the book cannot hold matches no record.
  const int64_t matches = unknown > 0 ? 0 : SearchBook(book, text, options.all, out);
  FileClose(out);
  std::fprintf(stderr, "%s found in %s\n", Contacts(matches).c_str(), PrintableText(book).c_str());
  // No match is exit 1, as grep has it: scripts test for it.
  return matches > 0 ? 0 : 1;
}

namespace {

// The books birthdays reads, settled as PrepareBook settles one. Returns 0, or the exit code
// of the problem it reported.
int PrepareDatedBooks(const Options& options, std::vector<DatedBook>& books) {
  const std::vector<std::string> names =
      options.all_books ? std::vector<std::string>{"personal", "business", "misc"} : std::vector<std::string>{options.book};
  for (const std::string& name : names) {
    DatedBook& book = books.emplace_back();
    book.business = name == "business";
    Options one = options;
    one.book = name;
    if (const int code = books.size() == 1 ? PrepareBook(one, false, book.file) : SettleNamedBook(name, book.file))
      return code;
  }
  return 0;
}

std::string BookNames(const std::vector<DatedBook>& books) {
  std::string names;
  for (const DatedBook& b : books) names += (names.empty() ? "" : ", ") + PrintableText(b.file);
  return names;
}

// The events' UIDs carry the folder's id. A folder without one yet makes it, which writes
// qvl.ini under the lock; beside a running copy, which holds the lock, that waits.
int EventFolderId(bool dry_run, std::string& id) {
  id = StoredFolderId();
  if (!id.empty()) return 0;
  if (dry_run) {
    id = std::string(16, '0');  // the names a dry run shows carry no id yet
    return 0;
  }
  if (!TakeFolderLock())
    return FileProblem("Quorvel runs in this folder, which has no id for the events' UIDs yet; try again once it ends");
  id = FolderId();
  return 0;
}

int WriteBirthdayCalendar(const Options& options, const std::vector<DatedBook>& books,
                          const std::vector<CalendarEvent>& events, const std::string& folder_id,
                          const std::string& stamp) {
  if (!options.ics.empty()) {
    std::string text;
    AppendCalendarStart(text);
    for (const CalendarEvent& e : events) AppendCalendarEvent(e, stamp, text);
    AppendCalendarEnd(text);
    std::string problem;
    if (options.ics == "-") {
      DosFile out;
      FileAttachStandardOutput(out, kStandardOutput);
      TextWrite(out, text);
      FileClose(out);
    } else if (const OwnFileMatch own = OwnFileAt(options.ics, books[0].file); own.kind != OwnFile::None) {
      return FileProblem(options.ics + ": is " + own.name + ", which the calendar would overwrite");
    } else if (!ReplaceCalendarFile(options.ics, text, problem)) {
      return FileProblem(options.ics + ": " + problem);
    }
    std::fprintf(stderr, "wrote %s to %s from %s\n", Counted(static_cast<int64_t>(events.size()), "event", "events").c_str(),
                 options.ics == "-" ? kStandardOutput : PrintableText(options.ics).c_str(), BookNames(books).c_str());
    return 0;
  }
  CalendarFolderRequest request;
  request.folder = options.calendar;
  while (request.folder.size() > 1 && request.folder.back() == '/') request.folder.pop_back();
  PathKind kind;
  int64_t size = 0;
  std::string reason;
  if (!KindOfPath(request.folder, kind, size, reason)) return FileProblem(request.folder + ": " + reason);
  if (kind != PathKind::Folder) return FileProblem(request.folder + ": not a folder");
  request.dry_run = options.dry_run;
  request.stamp = stamp;
  request.folder_id = folder_id;
  CalendarFolderOutcome outcome;
  if (!UpdateCalendarFolder(request, events, outcome)) return FileProblem(outcome.stopped);
  if (options.dry_run)
    for (const std::string& line : outcome.planned) std::printf("%s\n", line.c_str());
  for (const std::string& line : outcome.problems) std::fprintf(stderr, "qvl: %s\n", line.c_str());
  std::fprintf(stderr, "%scalendar %s: %lld added, %lld changed, %lld removed, %lld unchanged\n",
               options.dry_run ? "dry run: " : "", PrintableText(request.folder).c_str(),
               static_cast<long long>(outcome.added), static_cast<long long>(outcome.changed),
               static_cast<long long>(outcome.removed), static_cast<long long>(outcome.unchanged));
  return outcome.problems.empty() ? 0 : 1;
}

}  // namespace

int RunBirthdaysCommand(const std::vector<std::string>& words) {
  Options options;
  std::string problem;
  if (!ParseOptions(words, kBirthdays, options, problem)) return UsageError(problem);
  const bool listing = options.ics.empty() && options.calendar.empty();
  if (!options.operands.empty()) return UsageError("birthdays takes no file; --ics FILE or --calendar DIR names one");
  if (options.all_books && options.book_given) return UsageError("--book or --all-books, not both");
  if (!options.ics.empty() && !options.calendar.empty()) return UsageError("--ics or --calendar, not both");
  if (!listing && (!options.days.empty() || !options.from.empty()))
    return UsageError("--days and --from choose the days listed; a calendar holds every date");
  if (options.dry_run && options.calendar.empty()) return UsageError("--dry-run goes with --calendar");
  const DosDate today = DosGetDate();
  int64_t days = 30, first_day = DayNumber(today.year, today.month, today.day);
  if (!options.days.empty()) {
    days = options.days.size() <= 6 && options.days.find_first_not_of("0123456789") == std::string::npos
               ? std::stoll(options.days) : 0;
    if (days < 1 || days > 100000) return UsageError("--days is a number of days from 1 to 100000, not " + options.days);
  }
  if (!options.from.empty()) {
    BookDate from;
    if (!ReadBookDate(options.from, today.year, from))
      return UsageError("--from is a date (MM/DD/YYYY, YYYY-MM-DD, MM/DD), not " + options.from);
    first_day = DayNumber(from.year == kNoYear ? today.year : from.year, from.month, from.day);
  }
  std::vector<DatedBook> books;
  if (const int code = PrepareDatedBooks(options, books)) return code;

  if (listing) {
    const BirthdayListing list = ListBirthdays(books, first_day, days, today.year);
    for (const std::string& line : list.unreadable) std::fprintf(stderr, "qvl: %s\n", line.c_str());
    std::fputs(list.lines.c_str(), stdout);
    const BookDate first = DateOfDayNumber(first_day), last = DateOfDayNumber(first_day + days - 1);
    std::fprintf(stderr, "%s from %s to %s in %s\n", Counted(list.count, "date", "dates").c_str(),
                 (TwoDigits(first.month) + "/" + TwoDigits(first.day) + "/" + std::to_string(first.year)).c_str(),
                 (TwoDigits(last.month) + "/" + TwoDigits(last.day) + "/" + std::to_string(last.year)).c_str(),
                 BookNames(books).c_str());
    // None is exit 1, as search has it.
    return list.count > 0 ? 0 : 1;
  }
  std::string folder_id;
  if (const int code = EventFolderId(options.dry_run, folder_id)) return code;
  std::vector<std::string> problems;
  const std::vector<CalendarEvent> events = CalendarEventsOf(books, today.year, folder_id, problems);
  for (const std::string& line : problems) std::fprintf(stderr, "qvl: %s\n", line.c_str());
  return WriteBirthdayCalendar(options, books, events, folder_id, CalendarStamp(UnixSecondsNow()));
}

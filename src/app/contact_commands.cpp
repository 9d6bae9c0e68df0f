#include "app/contact_commands.h"

#include <cstdio>
#include <string>

#include "db/book_state.h"
#include "db/own_files.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "lookup/zip_database.h"
#include "config/ini_file.h"
#include "interchange/export_book.h"
#include "interchange/import_book.h"
#include "interchange/record_uid.h"
#include "interchange/search_book.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"

namespace {

constexpr const char* kStandardInput = "(standard input)";
constexpr const char* kStandardOutput = "(standard output)";

struct Options {
  std::string book = "personal";
  std::string format;  // empty: from the file's name
  bool add = false;    // import: every contact under a new number
  bool all = false;    // search: every field
  std::string charset, columns, report;
  std::vector<std::string> operands;
};

// What options a command takes, besides --book.
enum OptionSet : unsigned { kFormat = 1, kAdd = 2, kAll = 4, kCharset = 8, kColumns = 16, kReport = 32 };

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
                                       {"--report", kReport, true}};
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
      (name == "--add" ? options.add : options.all) = true;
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

  const std::string line = ImportSummaryLine(summary, PrintableText(book));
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

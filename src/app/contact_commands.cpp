#include "app/contact_commands.h"

#include <cstdio>
#include <string>

#include "db/book_state.h"
#include "db/own_files.h"
#include "app/command_line.h"
#include "interchange/book_views.h"
#include "interchange/export_book.h"
#include "interchange/import_book.h"
#include "interchange/record_uid.h"
#include "interchange/search_book.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_replacement.h"
#include "platform/folder_lock.h"
#include "platform/run_time_error.h"
#include "platform/shell_presenter.h"

namespace {

constexpr const char* kStandardInput = "(standard input)";
constexpr const char* kStandardOutput = "(standard output)";

// The format --format names, else the one the file's name asks for (standard input's is
// found from its first line by the import).
ContactFormat FormatOf(const CommandRequest& request, const std::string& file) {
  if (request.format == "csv") return ContactFormat::Csv;
  if (request.format == "vcard" || request.format == "vcf") return ContactFormat::VCard;
  return FormatForFileName(file);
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

// A report begun for an import that failed is given up: its file stays as it was, as the
// book does.
void DropReport(DosFile& report, const std::string& name) {
  if (!name.empty()) FileAbandon(report);
}

// Opens out on the output file names, "-" for standard output, refusing what the writer (export,
// the report) would overwrite: the book it reads (standard output sent there as well), the
// folder's other files, and the input being read. 0, or the exit code of the problem told.
int OpenOutput(DosFile& out, const std::string& file, const std::string& book, const DosFile* input,
               const std::string& writer) {
  const std::string overwrite = ", which " + writer + " would overwrite";
  if (file == "-") {
    FileAttachStandardOutput(out, kStandardOutput);
    // Standard output sent to the book itself (>> qvl.db) would write into what is read.
    if (FileIsOpenAs(out, book)) return FileProblem(std::string(kStandardOutput) + ": is " + book + overwrite);
    return 0;
  }
  // Writing over the book (or the settings) would destroy what is being read, and over the
  // folder's other files what they hold.
  if (const OwnFileMatch own = OwnFileAt(file, book); own.kind != OwnFile::None)
    return FileProblem(file + ": is " + own.name + overwrite);
  // The input by any name (a link, standard input) would be lost under the output.
  if (input != nullptr && FileIsOpenAs(*input, file))
    return FileProblem(file + ": is the file being imported" + overwrite);
  std::string problem;
  if (!FileTryCreateOutput(out, file, problem)) return FileProblem(file + ": " + problem);
  return 0;
}

std::string Contacts(int64_t n) { return std::to_string(n) + (n == 1 ? " contact" : " contacts"); }

}  // namespace

int RunExportCommand(const CommandRequest& request) {
  const std::string file = request.operands.empty() ? "-" : request.operands[0];
  const std::string& book = request.book;
  // A vCard export gives the folder its id the first time, which writes qvl.ini under the
  // lock; beside a running copy, which holds the lock, it writes no UIDs instead and says so.
  const bool without_uids = FormatOf(request, file) == ContactFormat::VCard && !HasFolderId() && !TakeFolderLock();

  DosFile out;
  if (const int code = OpenOutput(out, file, book, nullptr, "export"); code != 0) return code;
  StartProgress("exporting");
  const int64_t count = ExportBook(book, FormatOf(request, file), out, ShowProgress, !without_uids);
  FileClose(out);
  EndProgress();
  std::fprintf(stderr, "exported %s from %s%s\n", Contacts(count).c_str(), PrintableText(book).c_str(),
               without_uids ? ", without UIDs: Quorvel runs in this folder, which has no id for them yet" : "");
  return 0;
}

int RunImportCommand(const CommandRequest& request) {
  const std::string& file = request.operands[0];
  const std::string& book = request.book;
  std::string problem;

  DosFile in;
  const std::string name = file == "-" ? kStandardInput : file;
  if (file == "-")
    FileAttachStandardInput(in, kStandardInput);
  else if (!FileTryOpenInput(in, file, problem))
    return FileProblem(file + ": " + problem);
  // The report is made before the book changes, so that a report that cannot be written
  // stops the import; it is filled once the import has succeeded.
  DosFile report;
  if (!request.report.empty())
    if (const int code = OpenOutput(report, request.report, book, &in, "the report"); code != 0) return code;
  StartProgress("importing");
  LineInput lines = LinesOfFile(in, ShowProgress);
  ImportSummary summary;
  ReadError error;
  ImportOptions import;
  import.by_uid = !request.add;
  import.skip_present = !request.add;
  import.report = !request.report.empty();
  if (!request.charset.empty()) CharsetNamed(request.charset, import.csv.charset);
  for (size_t at = 0; !request.columns.empty();) {
    const size_t comma = request.columns.find(',', at);
    import.csv.columns.push_back(request.columns.substr(at, comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  const ContactFormat format =
      file == "-" && request.format.empty() ? FormatOfFirstLine(lines) : FormatOf(request, file);
  const bool ok = ImportContacts(lines, format, book, summary, error, import);
  FileTryClose(in);
  EndProgress();
  if (!ok) {
    DropReport(report, request.report);
    // Appended piece by piece: ":" + a temporary draws GCC 12's false -Wrestrict.
    std::string where = name;
    if (error.line > 0) where.append(":").append(std::to_string(error.line));
    return FileProblem(where + ": " + error.reason);
  }
  if (!request.report.empty()) {
    TextWrite(report, summary.report);
    FileClose(report);
  }

  std::fprintf(stderr, "%s\n", ImportSummaryLine(summary, PrintableText(book)).c_str());
  return 0;
}

int CheckSearchText(CommandRequest& request) {
  if (request.operands[0].empty()) return UsageError("the search text is empty");
  if (request.mutt && request.all) return UsageError("--mutt looks in names, companies and e-mail addresses, not --all");
  std::string text;
  int64_t unknown = 0;
  if (!AppendAsCp437(text, request.operands[0], Charset::Utf8, unknown)) return UsageError("the search text is not UTF-8");
  return 0;
}

int RunSearchCommand(const CommandRequest& request) {
  const std::string& book = request.book;
  DosFile out;
  FileAttachStandardOutput(out, kStandardOutput);
  if (request.mutt) {
    // The answer's first line is its summary; the mail program shows it.
    int64_t found = 0;
    TextWrite(out, MailQueryOfBook(book, PrintableText(book), request.operands[0], found));
    FileClose(out);
    return found > 0 ? 0 : 1;
  }
  std::string text;
  int64_t unknown = 0;
  AppendAsCp437(text, request.operands[0], Charset::Utf8, unknown);
  // A character the book cannot hold matches no record, only a card kept beside one.
  const int64_t matches = unknown > 0 ? SearchKeptCards(book, request.operands[0], request.all, out)
                                      : SearchBook(book, text, request.all, out);
  FileClose(out);
  std::fprintf(stderr, "%s found in %s\n", Contacts(matches).c_str(), PrintableText(book).c_str());
  // No match is exit 1, as grep has it: scripts test for it.
  return matches > 0 ? 0 : 1;
}

int RunShowCommand(const CommandRequest& request) {
  std::string text;
  const int64_t shown = ShowContacts(request.book, request.operands[0], request.vcard, text);
  DosFile out;
  FileAttachStandardOutput(out, kStandardOutput);
  TextWrite(out, text);
  FileClose(out);
  if (shown == 0) return FileProblem("no contact " + request.operands[0] + " in " + PrintableText(request.book));
  return 0;
}

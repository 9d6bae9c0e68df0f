#include "app/sync_command.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "interchange/sync_book.h"
#include "interchange/sync_state.h"
#include "lookup/zip_database.h"
#include "platform/card_folder.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"

namespace {

// Each outcome a timer may act on has its own exit code. Contacts left alone (conflicts, cards
// that cannot be read) leave the rest synced, so a timer goes on to upload it; a file problem,
// a refused wipe or another book's folder stopped the sync and need the user; 75 is a folder
// that is busy, not broken.
constexpr int kLeftAlone = 10;
constexpr int kWipeRefused = 11;
constexpr int kFolderOfAnotherBook = 12;
constexpr int kTemporaryFailure = 75;
constexpr const char* kBusyMessage = "Quorvel is running in this folder; try again later";

constexpr const char* kSyncHelp =
    "usage: qvl sync [--book personal|business|misc] [--dry-run] [--conflict book|folder] [--force] DIR\n"
    "Keeps a book and the vCard folder DIR (one .vcf file a contact) in step both ways.\n"
    "  --book BOOK         the personal (default), business or misc book\n"
    "  --dry-run           print what would be added, changed and deleted; change nothing\n"
    "  --conflict SIDE     a field changed differently on both sides takes the book's or\n"
    "                      the folder's value; without it the contact is left alone (exit 10)\n"
    "  --force             go on where the sync would delete all or most of one side\n"
    "Exit codes: 0 in step; 10 the rest synced, but conflicts or cards that cannot be read\n"
    "were left alone; 1 a file problem stopped it (a failed write: its run-time error number);\n"
    "11 stopped by the guard against deleting most of a side; 12 DIR is another book's card\n"
    "folder; 2 usage; 75 the screen program is running in this folder (try again later).\n";

std::string Counted(int64_t n, const char* what) { return std::to_string(n) + " " + what; }

}  // namespace

int RunSyncCommand(const std::vector<std::string>& words) {
  SyncRequest request;
  std::string book_name = "personal";
  std::vector<std::string> operands;
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (options_end || w.empty() || w[0] != '-' || w == "-") {
      operands.push_back(w);
      continue;
    }
    if (w == "--") {
      options_end = true;
      continue;
    }
    if (w == "--help" || w == "-h") {
      std::fputs(kSyncHelp, stdout);
      return 0;
    }
    std::string name, value;
    bool has_value = false;
    SplitOptionWord(w, name, value, has_value);
    if (name == "--dry-run" || name == "--force") {
      if (has_value) return UsageError(name + " takes no value");
      (name == "--dry-run" ? request.dry_run : request.force) = true;
      continue;
    }
    if (name != "--book" && name != "--conflict") return UsageError("unknown option " + name);
    if (!has_value) {
      if (i + 1 == words.size()) return UsageError(name + " needs a value");
      value = words[++i];
    }
    if (name == "--book") {
      if (value != "personal" && value != "business" && value != "misc")
        return UsageError("--book is personal, business or misc, not " + PrintableText(value));
      book_name = value;
    } else {
      if (value != "book" && value != "folder") return UsageError("--conflict is book or folder, not " + PrintableText(value));
      request.conflict = value == "book" ? ConflictRule::Book : ConflictRule::Folder;
    }
  }
  if (operands.size() != 1) return UsageError("sync pairs a book with one folder");
  request.folder = operands[0];
  while (request.folder.size() > 1 && request.folder.back() == '/') request.folder.pop_back();

  if (!FileReadable(kZipDatabaseName)) return FileProblem(kNoZipDatabaseMessage);
  PathKind kind;
  int64_t size = 0;
  std::string reason;
  if (!KindOfPath(request.folder, kind, size, reason)) return FileProblem(PrintableText(request.folder) + ": " + reason);
  if (kind != PathKind::Folder) return FileProblem(PrintableText(request.folder) + ": not a folder");
  // The state is kept out of the folder that is uploaded.
  if (CardFolderIdentity(request.folder) == CardFolderIdentity("."))
    return FileProblem(PrintableText(request.folder) + ": is the book's own folder; sync needs a folder of cards of its own");
  // The sync writes the book, so it holds the folder's lock; a copy at work there is a
  // reason to come back later, not a fault.
  if (!TakeFolderLock()) {
    std::fprintf(stderr, "qvl: %s\n", kBusyMessage);
    return kTemporaryFailure;
  }
  if (const int code = SettleNamedBook(book_name, request.book)) return code;

  SyncOutcome outcome;
  const bool done = SyncBook(request, outcome);
  for (const std::string& line : outcome.problems) std::fprintf(stderr, "qvl: %s\n", line.c_str());
  // A dry run the guard stops shows what the forced sync would do, deletions and all.
  if (request.dry_run && (done || outcome.stop == SyncStop::WipeGuard))
    for (const std::string& line : outcome.planned) std::printf("%s\n", line.c_str());
  if (!done) {
    FileProblem(outcome.stopped);
    return outcome.stop == SyncStop::WipeGuard     ? kWipeRefused
           : outcome.stop == SyncStop::FolderTaken ? kFolderOfAnotherBook
                                                   : 1;
  }
  for (const std::string& line : outcome.conflicts) std::fprintf(stderr, "qvl: %s\n", line.c_str());

  const std::string folder = PrintableText(request.folder);
  std::string summary;
  auto add = [&](int64_t n, const std::string& what) {
    if (n > 0) summary += (summary.empty() ? "" : ", ") + Counted(n, what.c_str());
  };
  add(outcome.added_to_book, "added to the book");
  add(outcome.changed_in_book, "changed in the book");
  add(outcome.deleted_from_book, "deleted from the book");
  add(outcome.added_to_folder, "added to " + folder);
  add(outcome.changed_in_folder, "changed in " + folder);
  add(outcome.deleted_from_folder, "deleted from " + folder);
  add(outcome.changed_meanwhile, outcome.changed_meanwhile == 1 ? "card changed meanwhile, left for the next sync"
                                                                : "cards changed meanwhile, left for the next sync");
  if (summary.empty()) summary = "nothing to change";
  const size_t conflicts = outcome.conflicts.size();
  summary += ", " + std::to_string(conflicts) + (conflicts == 1 ? " conflict" : " conflicts");
  std::fprintf(stderr, "%s %s <-> %s: %s\n", request.dry_run ? "dry run: sync" : "sync",
               PrintableText(request.book).c_str(), folder.c_str(), summary.c_str());
  return conflicts > 0 || !outcome.problems.empty() ? kLeftAlone : 0;
}

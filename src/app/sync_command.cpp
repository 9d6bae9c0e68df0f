#include "app/sync_command.h"

#include <cstdio>

#include "app/command_line.h"
#include "sync/sync_book.h"
#include "platform/card_folder.h"
#include "platform/dos_file.h"
#include "platform/run_time_error.h"
#include "text/text_helpers.h"

namespace {

// Each outcome a timer may act on has its own exit code. Contacts left alone (conflicts, cards
// that cannot be read) leave the rest synced, so a timer goes on to upload it; a file problem,
// a refused wipe or another book's folder stopped the sync and need the user; a busy folder is
// kTemporaryFailure.
constexpr int kLeftAlone = 10;
constexpr int kWipeRefused = 11;
constexpr int kFolderOfAnotherBook = 12;


}  // namespace

int CheckSyncFolder(CommandRequest& request) {
  std::string& folder = request.operands[0];
  if (const int code = CheckFolderNamed(folder)) return code;
  // The state is kept out of the folder that is uploaded.
  if (CardFolderIdentity(folder) == CardFolderIdentity("."))
    return FileProblem(PrintableText(folder) + ": is the book's own folder; sync needs a folder of cards of its own");
  return 0;
}

int RunSyncCommand(const CommandRequest& command) {
  SyncRequest request;
  request.book = command.book;
  request.folder = command.operands[0];
  request.dry_run = command.dry_run;
  request.force = command.force;
  if (!command.conflict.empty()) request.conflict = command.conflict == "book" ? ConflictRule::Book : ConflictRule::Folder;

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
  auto add = [&](int64_t n, const std::string& one, const std::string& many) {
    if (n > 0) summary += (summary.empty() ? "" : ", ") + Counted(n, one, many);
  };
  auto add_all = [&](int64_t n, const std::string& what) { add(n, what, what); };
  add_all(outcome.added_to_book, "added to the book");
  add_all(outcome.changed_in_book, "changed in the book");
  add_all(outcome.deleted_from_book, "deleted from the book");
  add_all(outcome.added_to_folder, "added to " + folder);
  add_all(outcome.changed_in_folder, "changed in " + folder);
  add_all(outcome.deleted_from_folder, "deleted from " + folder);
  add(outcome.changed_meanwhile, "card changed meanwhile, left for the next sync",
      "cards changed meanwhile, left for the next sync");
  add(outcome.cards_kept_updated, "card kept beside its record updated", "cards kept beside their records updated");
  if (summary.empty()) summary = "nothing to change";
  const size_t conflicts = outcome.conflicts.size();
  summary += ", " + std::to_string(conflicts) + (conflicts == 1 ? " conflict" : " conflicts");
  std::fprintf(stderr, "%s %s <-> %s: %s\n", request.dry_run ? "dry run: sync" : "sync",
               PrintableText(request.book).c_str(), folder.c_str(), summary.c_str());
  return conflicts > 0 || !outcome.problems.empty() ? kLeftAlone : 0;
}

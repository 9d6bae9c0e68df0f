#include "app/undo_book.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "db/book_change.h"
#include "db/own_files.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "platform/dos_file.h"
#include "platform/run_time_error.h"
#include "sync/sync_state.h"

namespace {

int64_t ContactsIn(const std::string& book) {
  if (!FileNameTaken(book)) return 0;
  DosFile f;
  FileOpenRead(f, book, kContactRecordSize);
  const int64_t count = FileSizeRecords(f);
  FileClose(f);
  return count;
}

// How a contact is named in a dry run's lines: its name, else its company.
std::string Shown(const ContactRecord& r) {
  std::string cp437 = ShortText(r.First);
  if (const std::string last = ShortText(r.Last); !last.empty()) cp437 += (cp437.empty() ? "" : " ") + last;
  if (cp437.empty()) cp437 = ShortText(r.Company);
  if (cp437.empty()) return "(no name) #" + PrintableText(ShortText(r.RecordNo));
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437);
  return PrintableText(utf8, 60);
}

uint64_t RecordHash(const ContactRecord& r) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&r), sizeof r));
}

// The contacts by number: those only the backup holds come back, those only the book holds go,
// those both hold with any byte different change.
void ListChanges(const BookBackup& b, std::vector<std::string>& planned) {
  std::unordered_map<uint64_t, uint64_t> now;
  ScanBook(b.target, [&](const ContactRecord& r, int64_t, int64_t) {
    now.emplace(PackedRecordNumber(r.RecordNo), RecordHash(r));
  });
  std::unordered_set<uint64_t> back;
  ScanBook(b.backup, [&](const ContactRecord& r, int64_t, int64_t) {
    const uint64_t number = PackedRecordNumber(r.RecordNo);
    back.insert(number);
    const auto found = now.find(number);
    if (found == now.end())
      planned.push_back("would come back: " + Shown(r));
    else if (found->second != RecordHash(r))
      planned.push_back("would change: " + Shown(r));
  });
  ScanBook(b.target, [&](const ContactRecord& r, int64_t, int64_t) {
    if (back.count(PackedRecordNumber(r.RecordNo)) == 0) planned.push_back("would go: " + Shown(r));
  });
}

[[noreturn]] void StateUnreadable(const std::string& name, int64_t line, const std::string& reason) {
  RunTimeError(kDosReadError, "read " + name + ":" + std::to_string(line) + " (" + reason + ")");
}

// See undo_book.h: the state fitted to both books, before they change places.
void FitSyncState(const std::string& book, const std::string& restored) {
  // Read and written by the names the sync reads and writes it by.
  const std::string name = SyncStateToRead(book);
  if (!FileNameTaken(name)) return;
  SyncState state;
  int64_t line = 0;
  std::string reason;
  if (!ReadSyncState(name, state, line, reason)) StateUnreadable(name, line, reason);
  std::unordered_set<uint64_t> held;
  ScanBook(restored, [&](const ContactRecord& r, int64_t, int64_t) { held.insert(PackedRecordNumber(r.RecordNo)); });
  const std::string folder_id = StoredFolderId();
  auto keeps = [&](const SyncPair& pair) {
    return held.count(PackedRecordNumber(pair.record_no)) != 0 ||
           (!folder_id.empty() && RecordNumberOfUid(PairUid(pair), folder_id) == pair.record_no);
  };
  size_t kept = 0;
  for (const SyncPair& pair : state.pairs) kept += keeps(pair) ? 1 : 0;
  if (kept == state.pairs.size()) return;
  // The state is written whole: every pair's fields first.
  if (!LoadSyncBases(state, line, reason)) StateUnreadable(name, line, reason);
  std::vector<SyncPair> pairs;
  pairs.reserve(kept);
  for (SyncPair& pair : state.pairs)
    if (keeps(pair)) pairs.push_back(std::move(pair));
  state.pairs = std::move(pairs);
  WriteSyncState(SyncStateFileName(book), state);
}

std::string NothingToUndo(const BookBackup& b, const std::string& book) {
  const std::string backup = PrintableText(b.backup), shown = PrintableText(book);
  switch (b.found) {
    case BackupFound::Missing: return shown + " has no backup (" + backup + "): it has not changed since it was made";
    case BackupFound::NotAFile: return backup + " is no backup of " + shown + " (not a plain file)";
    case BackupFound::TheTargetItself: return backup + " is " + shown + " as it is";
    case BackupFound::NoTarget: return shown + " is not there; its backup " + backup + " is left as it is";
    case BackupFound::There: break;
  }
  return "";
}

}  // namespace

bool UndoBook(const UndoRequest& request, UndoOutcome& outcome) {
  outcome = UndoOutcome();
  const BookBackup b = FindBookBackup(request.book);
  // An undo a crash cut short is finished, and that is the undo asked for.
  const bool finished = !request.dry_run && FinishCutUndo(b);
  if (!finished && b.found != BackupFound::There) {
    outcome.nothing = NothingToUndo(b, request.book);
    return false;
  }
  outcome.contacts_now = ContactsIn(finished ? b.target : b.backup);
  outcome.contacts_were = ContactsIn(finished ? b.backup : b.target);
  if (finished) return true;
  if (request.dry_run) {
    ListChanges(b, outcome.planned);
    return true;
  }
  FitSyncState(request.book, b.backup);
  UndoBookChange(b);
  return true;
}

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
#include "interchange/vcard_reader.h"
#include "platform/dos_file.h"
#include "platform/run_time_error.h"
#include "sync/removed_cards.h"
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

// See undo_book.h: the state fitted to both books, before they change places, and to the
// removed cards the undo moves.
void FitSyncState(const std::string& book, const std::string& restored, const RemovedCardsMove& cards) {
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
  std::unordered_set<std::string_view> moved;
  for (const RemovedCardMove& m : cards.cards) moved.insert(m.card.file);
  auto keeps = [&](const SyncPair& pair) {
    if (moved.count(pair.file) != 0) return false;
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

// A removed card as a dry run names it: the contact it holds and its file.
std::string ShownCard(const RemovedCard& card) {
  std::vector<ContactRecord> read;
  ImportTally tally;
  ReadError error;
  LineInput in = LinesOfText(card.text);
  const std::string file = " (" + PrintableText(card.file) + ")";
  if (!ReadVCards(in, read, tally, error) || read.empty()) return "(no contact)" + file;
  return Shown(read[0]) + file;
}

void ListCardMoves(const RemovedCardsMove& move, std::vector<std::string>& planned) {
  const std::string where = move.back ? "would come back to " : "would go from ";
  for (const RemovedCardMove& m : move.cards)
    if (!m.there) planned.push_back(where + PrintableText(move.named) + ": " + ShownCard(m.card));
}

// The removed cards the undo of b moves: put back before the books change places, taken out
// after (so that a crash between leaves no contact nowhere). finished: the books changed
// places already, in an undo a crash cut short, which is settled as it would have ended.
RemovedCardsMove RemovedCardsToMove(const std::string& book, const BookBackup& b, bool finished) {
  RemovedCards kept;
  const ChangeStanding standing = FindRemovedCards(b, kept);
  if (standing == ChangeStanding::Other) return {};
  return PlanRemovedCardsMove(book, std::move(kept), (standing == ChangeStanding::InPlace) != finished);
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
  const RemovedCardsMove cards = RemovedCardsToMove(request.book, b, finished);
  if (finished) {
    MoveRemovedCards(cards);
    return true;
  }
  if (request.dry_run) {
    ListChanges(b, outcome.planned);
    ListCardMoves(cards, outcome.planned);
    return true;
  }
  FitSyncState(request.book, b.backup, cards);
  if (cards.back) MoveRemovedCards(cards);
  UndoBookChange(b);
  if (!cards.back) MoveRemovedCards(cards);
  return true;
}

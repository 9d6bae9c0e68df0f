// The plan carried out, in the order that lets a cut sync be finished by the next: the cards,
// the book with what goes with it, the cards removed, the state.
#include <algorithm>

#include "config/ini_file.h"
#include "db/book_change.h"
#include "db/book_fingerprint.h"
#include "interchange/record_card.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_rewrite.h"
#include "platform/dos_file.h"
#include "sync/sync_run.h"

namespace sync_run {

bool ChangedSince(const std::string& path, const CardFileStamp& read_stamp) {
  CardFileStamp now;
  std::string reason;
  return StampCardFile(path, now, reason) && now != read_stamp;
}

void Sync::LeaveForNextSync(const CardWrite& w) {
  if (w.pair.added) added_dropped_[w.pair.at] = true;
  else old_.pairs[w.pair.at] = *w.pair_before;
  if (w.record_before) {
    records_[w.record] = *w.record_before;
    record_changed_[w.record] = false;
    --out_.changed_in_book;
  }
  --(w.rewrite ? out_.changed_in_folder : out_.added_to_folder);
  ++out_.changed_meanwhile;
}

// The cards this sync removes, read whole for qvl undo to put back; one changed or gone since
// it was listed is not removed, so not kept either.
std::vector<RemovedCard> Sync::CardsToKeep() {
  std::vector<RemovedCard> kept;
  std::string text, reason;
  for (const CardRemove& r : removes_) {
    const std::string path = Path(rq_.folder, r.file);
    CardFileStamp now;
    if (!ReadCardFile(path, kMostCardBytes, text, now, reason)) {
      if (ChangedSince(path, r.read_stamp)) continue;
      RunTimeError(kDosReadError, "read " + PrintableText(path) + " (" + reason + ")");
    }
    if (now == r.read_stamp) kept.push_back({r.file, text});
  }
  return kept;
}

// The cards go once the book's change and the cards kept for its undo are in place: a sync
// killed before that removes them the next time.
void Sync::RemoveCards() {
  std::string reason;
  for (const CardRemove& r : removes_) {
    const std::string path = Path(rq_.folder, r.file);
    bool changed = false;
    if (!RemoveCardFile(path, reason, &r.read_stamp, &changed))
      RunTimeError(kDosWriteError, "erase " + PrintableText(path) + " (" + reason + ")");
    if (changed) {
      // Changed since it was read: the pair stays, and the next sync brings the card back.
      dropped_[r.pair] = false;
      --out_.deleted_from_folder;
      ++out_.changed_meanwhile;
    }
  }
}

void Sync::Apply() {
  added_dropped_.assign(added_.size(), false);
  WriteCards();
  FollowReadCards();
  for (size_t i = 0; i < records_.size(); ++i)
    if (record_deleted_[i]) DropKeptCard(i);
  WriteBook();
  RemoveCards();
  if (counter_ >= 0) IniWriteInteger("nextnumber", counter_, kIniFileName);
  if (state_changed_) WriteState();
}

// The cards, each whole beside its name and renamed into place. Work files a killed sync left
// are cleared first. A new card is the record's kept card where it has one, the fields applied.
void Sync::WriteCards() {
  if (!writes_.empty()) DropCardWorkFiles(rq_.folder, kCardWorkSuffix);
  std::string reason, original, text;
  for (const CardWrite& w : writes_) {
    const std::string path = Path(rq_.folder, w.file);
    text.clear();
    if (w.rewrite) {
      CardFileStamp now;
      if (!ReadCardFile(path, kMostCardBytes, original, now, reason) && !ChangedSince(path, w.read_stamp))
        RunTimeError(kDosReadError, "read " + PrintableText(path) + " (" + reason + ")");
      if (now != w.read_stamp) {
        LeaveForNextSync(w);
        continue;
      }
      RewriteVCard(original, records_[w.record], w.changed, this_year_, text);
    } else {
      AppendCardOfRecord(KeptCards(), records_[w.record], this_year_, folder_id_, text);
    }
    CardFileStamp stamp;
    bool changed = false;
    if (!WriteCardFile(path, kCardWorkSuffix, text, stamp, reason, &w.read_stamp, &changed))
      RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    if (changed) {
      LeaveForNextSync(w);
      continue;
    }
    PairAt(w.pair).stamp = stamp;
    if (w.follows) KeepFolderCard(w.record, text);
  }
}

// The book in one rewrite, in book order: a changed record moves to its key's place, a new one
// goes after the records of an equal key, as an insertion puts it. The kept cards and the cards
// removed for undo join its change; where no record changed, they go in place on their own.
void Sync::WriteBook() {
  bool book_changes = false;
  for (size_t i = 0; i < records_.size(); ++i) book_changes = book_changes || record_changed_[i] || record_deleted_[i];
  if (!book_changes) {
    FinishKeptCards(nullptr, 0, 0);
    if (!removes_.empty()) KeepCardsWithLastChange(rq_.book, old_.folder, CardsToKeep());
    return;
  }
  std::vector<std::pair<std::string, size_t>> order;
  for (size_t i = 0; i < records_.size(); ++i)
    if (!record_deleted_[i]) order.emplace_back(OrderKey(records_[i]), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  BookChange change;
  BeginBookChange(change, rq_.book);
  BookFingerprint print;
  for (const auto& [key, i] : order) {
    FileWriteRecord(change.out, &records_[i]);
    AddToFingerprint(print, &records_[i], kContactRecordSize);
  }
  FinishKeptCards(&change, FingerprintValue(print), static_cast<int64_t>(print.total));
  if (!removes_.empty()) KeepCardsWithChange(change, old_.folder, CardsToKeep());
  CommitBookChange(change);
}

void Sync::WriteState() {
  SyncState state;
  state.folder = old_.folder;
  state.file = old_.file;  // an earlier name of the state, which goes once it is written
  state.pairs.reserve(old_.pairs.size() + added_.size());
  for (size_t k = 0; k < old_.pairs.size(); ++k)
    if (!dropped_[k]) state.pairs.push_back(std::move(old_.pairs[k]));
  for (size_t k = 0; k < added_.size(); ++k)
    if (!added_dropped_[k]) state.pairs.push_back(std::move(added_[k]));
  // In name order, as the folder lists its files, so the next sync matches them in one pass.
  std::sort(state.pairs.begin(), state.pairs.end(), [](const SyncPair& a, const SyncPair& b) { return a.file < b.file; });
  WriteSyncState(SyncStateFileName(rq_.book), state);
}

}  // namespace sync_run

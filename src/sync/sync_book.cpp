#include "sync/sync_book.h"

#include <algorithm>

#include "config/ini_file.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/plain_files.h"
#include "sync/sync_run.h"
#include "text/today.h"

namespace sync_run {

std::string Path(const std::string& folder, std::string_view file) { return folder + "/" + std::string(file); }

ContactRecord FromBase(std::string_view base) {
  ContactRecord r = ClearedRecord();
  SetSyncedFields(r, base);
  return r;
}

// Numbers for the records the folder adds that no book of the folder holds, as New and an
// import give them; the counter is written once the book holds them.
bool Sync::NumberNewRecords() {
  if (new_records_.empty()) return true;
  HeldRecordNumbers held = HeldRecordNumbers::InAllBooks(rq_.book);
  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const std::string today = TodayText();
  for (size_t k = 0; k < new_records_.size(); ++k) {
    const int32_t number = held.FreeFrom(next);
    if (number < 0) return false;
    const std::string text = RecordNumberText(number);
    held.Hold(text);
    if (number >= next) next = number + 1;
    ContactRecord& r = records_[new_records_[k]];
    SetShortText(r.RecordNo, text);
    SetShortText(r.ContactDate, today);
    PairAt(new_record_pair_[k]).record_no = text;
  }
  counter_ = next;
  return true;
}

void Sync::LoadRecords() {
  if (records_loaded_) return;
  records_loaded_ = true;
  records_.resize(book_count_);
  if (book_count_ == 0) return;
  DosFile f;
  FileOpenRead(f, rq_.book, kContactRecordSize);
  for (ContactRecord& r : records_) FileReadRecord(f, &r);
  FileClose(f);
}

// The state of the last sync, once no other book's state stands in the way; false with the
// stop set where one does or the state cannot be read.
bool Sync::ReadState() {
  if (const std::string other = BookSharingSyncState(rq_.book); !other.empty())
    return Stop(SyncStop::Problem, "the books " + PrintableText(other) + " and " + PrintableText(rq_.book) +
                                       " would keep one sync state, " + PrintableText(SyncStateFileName(rq_.book)) +
                                       "; give one of them another name");
  const std::string folder_path = CardFolderIdentity(rq_.folder);
  if (const std::string other = BookSyncedWithFolder(rq_.book, folder_path); !other.empty())
    return Stop(SyncStop::FolderTaken, folder_label_ + ": is the card folder of " + PrintableText(other) + " (" +
                                           PrintableText(SyncStateToRead(other)) +
                                           " names it); a folder holds the cards of one book");
  const std::string state_name = SyncStateToRead(rq_.book);
  int64_t line = 0;
  std::string reason;
  if (!ReadSyncState(state_name, old_, line, reason)) {
    return Stop(SyncStop::Problem, state_name + ":" + std::to_string(line) + ": " + reason);
  }
  // A state made with another folder says nothing about this one: the sync starts afresh.
  if (!StateNamesFolder(old_.folder, rq_.book, folder_path)) {
    old_.pairs.clear();
    old_.bases_loaded = true;
  }
  // An older state's absolute path gives way to the name that holds when the folder moves.
  if (std::string name = StateFolderName(folder_path, rq_.book); old_.folder != name) {
    old_.folder = std::move(name);
    state_changed_ = true;
  }
  dropped_.assign(old_.pairs.size(), false);
  return true;
}

// The book is read twice where a contact needs work and once where none does: most syncs
// find nothing changed, and then a number and a hash a record is all they hold.
void Sync::ReadRecordKeys() {
  if (FileNameTaken(rq_.book)) {
    DosFile f;
    FileOpenRead(f, rq_.book, kContactRecordSize);
    const int64_t count = FileSizeRecords(f);
    record_keys_.reserve(static_cast<size_t>(count));
    record_hashes_.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      // Looked at where it lies: a record is bytes, aligned to one.
      const ContactRecord& r = *reinterpret_cast<const ContactRecord*>(FileReadRecordInPlace(f));
      record_keys_.push_back(PackedRecordNumber(r.RecordNo));
      record_hashes_.push_back(SyncedFieldsHash(r));
    }
    FileClose(f);
  }
  book_count_ = record_keys_.size();
  record_paired_.assign(book_count_, false);
  record_deleted_.assign(book_count_, false);
  record_changed_.assign(book_count_, false);
}

// A folder unmounted or emptied by mistake must not empty the book, nor the other way: false
// with the stop set where the plan deletes all or most of one side and no --force allows it.
bool Sync::PassesWipeGuard() {
  if (rq_.force) return true;
  auto wipes = [](int64_t deleted, int64_t total) { return deleted > 0 && (deleted == total || 2 * deleted > total); };
  if (wipes(out_.deleted_from_book, static_cast<int64_t>(book_count_)))
    return Stop(SyncStop::WipeGuard, "the sync would delete " + std::to_string(out_.deleted_from_book) +
                                         " of the book's " + std::to_string(book_count_) +
                                         " contacts; nothing done (--force deletes them)");
  if (wipes(out_.deleted_from_folder, static_cast<int64_t>(cards_.size())))
    return Stop(SyncStop::WipeGuard, "the sync would delete " + std::to_string(out_.deleted_from_folder) +
                                         " of the folder's " + std::to_string(cards_.size()) +
                                         " cards; nothing done (--force deletes them)");
  return true;
}

bool Sync::Run() {
  folder_label_ = PrintableText(rq_.folder);
  this_year_ = DosGetDate().year;
  // A dry run too makes the folder's id when it has none yet, as an export does, so that the
  // names it shows are the ones the sync gives.
  folder_id_ = FolderId();
  if (!ReadState()) return false;
  ReadRecordKeys();
  if (!ReadCards()) return false;
  SettleLastPairs();
  PairNewcomers();
  if (!PassesWipeGuard()) return false;
  if (rq_.dry_run) return true;
  if (!NumberNewRecords()) return Stop(SyncStop::Problem, kNoFreeNumberMessage);
  // The state is written whole, so every pair's fields are read before anything is written.
  if (state_changed_) for (size_t k = 0; k < old_.pairs.size(); ++k) BaseOf(k);
  // So are the kept cards where the sync needs them: a damaged file stops it here.
  const auto needs_kept = [](const CardWrite& w) { return !w.rewrite || w.follows; };
  if (!follows_.empty() || out_.deleted_from_book > 0 || std::any_of(writes_.begin(), writes_.end(), needs_kept))
    KeptCards();
  Apply();
  return true;
}

}  // namespace sync_run

bool SyncBook(const SyncRequest& request, SyncOutcome& outcome) {
  outcome = SyncOutcome();
  return sync_run::Sync(request, outcome).Run();
}

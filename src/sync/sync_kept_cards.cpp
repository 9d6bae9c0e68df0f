// The cards kept beside the records follow the folder: a card the sync read and took in
// becomes its record's kept card (where it holds more than the record), so what the phone
// added reaches everything that reads whole cards; a record the sync deletes drops its card.
// The cards change joins the book's change, or goes in place alone where no record changed.
#include "db/book_fingerprint.h"
#include "db/record_numbers.h"
#include "interchange/record_card.h"
#include "interchange/text_codec.h"
#include "platform/plain_files.h"
#include "sync/sync_run.h"

namespace sync_run {

BookCards& Sync::KeptCards() {
  if (!kept_open_) {
    kept_open_ = true;
    std::string reason;
    if (!OpenBookCards(rq_.book, kept_, reason)) RunTimeError(kDosReadError, "read " + reason);
  }
  return kept_;
}

CardsChange& Sync::KeptChange() {
  if (!kept_changing_) {
    kept_changing_ = true;
    // Taken before the book is rewritten: the old book's cards are chosen by it.
    kept_old_fingerprint_ = FingerprintOfBook(rq_.book, &kept_old_size_);
    BeginCardsChange(rq_.book, kept_change_);
  }
  return kept_change_;
}

bool Sync::KeepFolderCard(size_t record, std::string_view text) {
  const ContactRecord& r = records_[record];
  if (ShortLength(r.RecordNo) == 0) return false;
  const uint64_t number = PackedRecordNumber(r.RecordNo);
  const CardEntry* entry = FindCardEntry(KeptCards(), number);
  ContactRecord fields;
  if (!FieldsOfCard(text, fields) || !CardHoldsMore(text, fields, this_year_, made_)) {
    // The card says no more than the record: the record's card is made from it again.
    if (entry == nullptr) return false;
    ::DropCard(KeptChange(), number);
    return true;
  }
  const uint64_t hash = SyncedFieldsHash(r);
  if (entry != nullptr) {
    if (entry->fields_hash == hash && CardText(kept_, *entry) == text) return false;
    // The kept card as the book gives it out (a card this sync, or one cut short, wrote from
    // it) brings nothing new.
    made_.clear();
    AppendCardOfRecord(kept_, r, this_year_, folder_id_, made_);
    if (made_ == text) return false;
  }
  AddChangedCard(KeptChange(), text, hash, number);
  return true;
}

void Sync::DropKeptCard(size_t record) {
  const ContactRecord& r = records_[record];
  if (ShortLength(r.RecordNo) == 0) return;
  const uint64_t number = PackedRecordNumber(r.RecordNo);
  if (FindCardEntry(KeptCards(), number) != nullptr) ::DropCard(KeptChange(), number);
}

// The cards read that are not written: each is read again, and followed while it is still the
// file that was read; one changed since is read by the next sync, which follows it then.
void Sync::FollowReadCards() {
  std::string text, reason;
  for (const CardFollow& f : follows_) {
    const std::string path = Path(rq_.folder, f.file);
    CardFileStamp now;
    if (!ReadCardFile(path, kMostCardBytes, text, now, reason)) {
      if (!ChangedSince(path, f.read_stamp))
        RunTimeError(kDosReadError, "read " + PrintableText(path) + " (" + reason + ")");
      continue;
    }
    // A record left as it was is counted: only its kept card tells of what the card brought.
    if (now == f.read_stamp && KeepFolderCard(f.record, text) && !record_changed_[f.record]) ++out_.cards_kept_updated;
  }
}

void Sync::FinishKeptCards(BookChange* change, uint64_t new_fingerprint, int64_t new_size) {
  if (kept_open_) CloseBookCards(kept_);
  if (!kept_changing_) return;
  if (change == nullptr) {
    new_fingerprint = kept_old_fingerprint_;
    new_size = kept_old_size_;
  }
  FinishCardsChange(kept_change_, kept_old_fingerprint_, kept_old_size_, new_fingerprint, new_size, change);
}

}  // namespace sync_run

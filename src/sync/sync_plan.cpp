// What each contact needs, planned before anything is written: a pair merged field by field,
// a card or a record made for a contact one side lacks, one deleted where the other side
// deleted it.
#include <algorithm>

#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "platform/plain_files.h"
#include "sync/sync_run.h"

namespace sync_run {

namespace {

// The pair of overloads lets the binary search in FreeFileName compare a card with a name in
// either argument order.
std::string_view FileOf(const Card& card) { return card.file; }
std::string_view FileOf(const std::string& file) { return file; }

// How a contact is named in the lines a sync prints: its name, else its company.
std::string Shown(const ContactRecord& r) {
  std::string cp437(SyncedValue(r, kSyncedFirst));
  const std::string_view last = SyncedValue(r, kSyncedLast);
  if (!last.empty()) cp437 += (cp437.empty() ? "" : " ") + std::string(last);
  if (cp437.empty()) cp437 = SyncedValue(r, kSyncedCompany);
  if (cp437.empty()) cp437 = "(no name)";
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437);
  return PrintableText(utf8, 60);
}

std::string ShownValue(std::string_view cp437) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437);
  return "\"" + PrintableText(utf8, 40) + "\"";
}

std::string FieldNames(SyncedFieldSet set) {
  std::string names;
  for (size_t i = 0; i < kSyncedFieldCount; ++i)
    if (InFieldSet(set, i)) names += (names.empty() ? "" : ", ") + std::string(kSyncedFields[i]->name);
  return names;
}

}  // namespace

// Starts from the record and settles the fields that differ. A null base means the two were never
// paired. On false, merged is incomplete and must not be used: one conflict left alone holds back
// the whole contact.
bool Sync::Merge(const ContactRecord* base, const ContactRecord& r, const ContactRecord& c, std::string_view file,
                 ContactRecord& merged) {
  merged = r;
  std::string conflicts;
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    const ContactField& f = *kSyncedFields[i];
    const std::string_view x = FieldValue(r, f), y = FieldValue(c, f);
    if (x == y) continue;
    std::string_view m;
    bool conflict = false;
    if (base != nullptr) {
      const std::string_view b = FieldValue(*base, f);
      // The side still holding the base value gives way. With base "555", book "555" and card
      // "777" the result is "777"; a field cleared on one side is cleared on the other in the same
      // way.
      if (x == b) m = y;
      else if (y == b) m = x;
      else conflict = true;
    } else if (x.empty() || y.empty()) {
      // Without a base a blank cannot be told from a deletion, so the filled value wins.
      m = x.empty() ? y : x;
    } else {
      conflict = true;
    }
    if (conflict) {
      if (rq_.conflict == ConflictRule::Leave) {
        conflicts += (conflicts.empty() ? "" : "; ") + std::string(f.name) + " is " + ShownValue(x) + " in the book, " +
                     ShownValue(y) + " in the folder";
        // Goes on to the next field, so that one line names all the conflicts of the contact.
        continue;
      }
      m = rq_.conflict == ConflictRule::Book ? x : y;
    }
    SetRecordField(merged, f, m);
  }
  if (conflicts.empty()) return true;
  out_.conflicts.push_back("conflict: " + Shown(r) + " (" + PrintableText(file) + "): " + conflicts);
  return false;
}

// Plans one matched record and card; old indexes the last sync's pairs, or is -1 for newcomers.
// Both are marked paired before the merge, so a contact left in conflict is not taken for new
// later on.
void Sync::Pair(int64_t old, size_t record, size_t card) {
  LoadRecords();
  record_paired_[record] = true;
  Card& c = cards_[card];
  c.paired = true;
  const ContactRecord card_fields = CardFields(c);
  ContactRecord base;
  if (old >= 0) base = FromBase(BaseOf(static_cast<size_t>(old)));
  ContactRecord merged;
  // A conflict left alone leaves the contact as it is on both sides and the pair as it was,
  // so the next sync sees the same conflict until one side gives way.
  if (!Merge(old >= 0 ? &base : nullptr, records_[record], card_fields, c.file, merged)) return;
  // Both sets can be filled at once: if the book changed the phone and the folder the company,
  // merged holds both changes, to_card names the phone and to_book the company.
  const SyncedFieldSet to_card = DifferingFields(merged, card_fields);
  const SyncedFieldSet to_book = DifferingFields(merged, records_[record]);
  // For a new pair this is the index the emplace_back below will fill, so nothing may be added to
  // added_ in between.
  PairRef ref{old < 0, old < 0 ? added_.size() : static_cast<size_t>(old)};
  CardWrite write{std::string(c.file), true, record, to_card, ref, c.stamp, std::nullopt, std::nullopt};
  // The record and the old pair are copied here because both are overwritten further down.
  if (to_card != 0 && to_book != 0) write.record_before = records_[record];
  if (to_card != 0 && old >= 0) write.pair_before = old_.pairs[static_cast<size_t>(old)];
  // A card read was changed in the folder (or meets its record for the first time): what it
  // holds beyond the record becomes the record's kept card.
  write.follows = c.read >= 0;
  if (old < 0) added_.emplace_back();
  SyncPair& pair = PairAt(ref);
  pair.uid = c.Uid(old_);
  pair.uid_is_file_stem = false;
  pair.file = c.file;
  pair.record_no = ShortText(records_[record].RecordNo);
  pair.stamp = c.stamp;
  pair.base = SyncedFieldsText(merged);
  pair.base_hash = SyncedFieldsHash(merged);
  state_changed_ = true;
  if (to_book != 0) {
    for (size_t i = 0; i < kSyncedFieldCount; ++i)
      if (InFieldSet(to_book, i)) SetRecordField(records_[record], *kSyncedFields[i], SyncedValue(merged, i));
    record_changed_[record] = true;
    ++out_.changed_in_book;
    out_.planned.push_back("changed in the book: " + Shown(merged) + ": " + FieldNames(to_book));
  }
  // A card that is also rewritten carries the follow mark in its write instead, so it is not
  // queued twice.
  if (to_card == 0 && write.follows) follows_.push_back({std::string(c.file), record, c.stamp});
  if (to_card != 0) {
    writes_.push_back(std::move(write));
    ++out_.changed_in_folder;
    out_.planned.push_back("changed in " + folder_label_ + ": " + Shown(merged) + " (" + PrintableText(c.file) +
                           "): " + FieldNames(to_card));
  }
}

// Makes a file name from a UID: "a/b@c" gives "a_b_c.vcf", then "a_b_c-2.vcf" if that is taken.
// The search needs cards_ to stay in name order.
std::string Sync::FreeFileName(const std::string& uid) {
  std::string stem = uid;
  for (char& c : stem)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) c = '_';
  if (stem.empty()) stem = "quorvel-contact";
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + kCardSuffix;
    const bool listed = std::binary_search(cards_.begin(), cards_.end(), name,
                                           [](const auto& a, const auto& b) { return FileOf(a) < FileOf(b); });
    // Any entry holds a name, whatever its kind: a folder or a FIFO there would stop every
    // later sync, a link would be replaced.
    if (!listed && !FileNameTaken(Path(rq_.folder, name)) && new_names_.insert(name).second) return name;
  }
}

// Plans a card for a record that has none. The pair's stamp stays unset, as there is no file yet
// to take it from.
void Sync::NewCard(size_t record) {
  LoadRecords();
  record_paired_[record] = true;
  SyncPair& pair = added_.emplace_back();
  pair.uid = RecordUid(records_[record], folder_id_);
  pair.file = FreeFileName(pair.uid);
  pair.record_no = ShortText(records_[record].RecordNo);
  pair.base = SyncedFieldsText(records_[record]);
  pair.base_hash = SyncedFieldsHash(records_[record]);
  state_changed_ = true;
  writes_.push_back({pair.file, false, record, 0, PairRef{true, added_.size() - 1}, {}, std::nullopt, std::nullopt});
  ++out_.added_to_folder;
  out_.planned.push_back("added to " + folder_label_ + ": " + Shown(records_[record]) + " (" + pair.file + ")");
}

void Sync::NewRecord(size_t card) {
  // Must come before the push_back: loading sizes records_ to the book's count and would cut off a
  // record appended earlier.
  LoadRecords();
  Card& c = cards_[card];
  c.paired = true;
  ContactRecord r = CardFields(c);
  // Number and date stay blank until NumberNewRecords fills them, which a dry run never reaches.
  SetShortText(r.RecordNo, "");
  SetShortText(r.ContactDate, "");
  records_.push_back(r);
  record_paired_.push_back(true);
  record_deleted_.push_back(false);
  record_changed_.push_back(true);
  new_records_.push_back(records_.size() - 1);
  SyncPair& pair = added_.emplace_back();
  pair.file = c.file;
  pair.uid = c.Uid(old_);
  pair.stamp = c.stamp;
  pair.base = SyncedFieldsText(r);
  pair.base_hash = SyncedFieldsHash(r);
  // Kept in step with new_records_, so that NumberNewRecords can put the number into the pair too.
  // It is an index because added_ may still grow.
  new_record_pair_.push_back(PairRef{true, added_.size() - 1});
  if (c.read >= 0) follows_.push_back({std::string(c.file), records_.size() - 1, c.stamp});
  state_changed_ = true;
  ++out_.added_to_book;
  out_.planned.push_back("added to the book: " + Shown(r) + " (from " + PrintableText(c.file) + ")");
}

// Marks the record without erasing it, since the plan refers to records by index.
void Sync::DropRecord(size_t record) {
  LoadRecords();
  record_paired_[record] = true;
  record_deleted_[record] = true;
  state_changed_ = true;
  ++out_.deleted_from_book;
  out_.planned.push_back("deleted from the book: " + Shown(records_[record]));
}

// Needs a card matched with a pair of the last sync, as its pair index is used unchecked. Marking
// it paired keeps PairNewcomers from bringing it back as a new record.
void Sync::DropCard(size_t card) {
  cards_[card].paired = true;
  removes_.push_back({std::string(cards_[card].file), static_cast<size_t>(cards_[card].pair), cards_[card].stamp});
  state_changed_ = true;
  ++out_.deleted_from_folder;
  out_.planned.push_back("deleted from " + folder_label_ + ": " + Shown(CardFields(cards_[card])) + " (" +
                         PrintableText(cards_[card].file) + ")");
}

}  // namespace sync_run

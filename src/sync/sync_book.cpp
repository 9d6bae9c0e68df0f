#include "sync/sync_book.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "config/ini_file.h"
#include "db/book_change.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/record_uid.h"
#include "interchange/sync_fields.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "interchange/vcard_writer.h"
#include "platform/card_folder.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"
#include "sync/removed_cards.h"
#include "sync/sync_state.h"
#include "text/today.h"

namespace {

// A card bigger than this (a photo of many megabytes) is left alone.
constexpr size_t kMostCardBytes = 64 * 1024 * 1024;

struct Card {
  std::string_view file;  // in the listing
  std::string uid;
  CardFileStamp stamp;
  int64_t read = -1;  // in the cards read, or -1: unchanged, its fields its pair's base
  int64_t pair = -1;  // the pair of the last sync whose card this file is
  bool paired = false;
  bool unreadable = false;  // left alone, as if it were not there
  std::string Uid(const SyncState& state) const {
    return read >= 0 || pair < 0 ? uid : PairUid(state.pairs[static_cast<size_t>(pair)]);
  }
};

// A pair of the new state: one of the last sync's, or one added by this sync.
struct PairRef {
  bool added;
  size_t at;
};

// A card to write: a card of the folder brought up to date, or a new one.
struct CardWrite {
  std::string file;
  bool rewrite = false;  // of the card that is there, else a new card
  size_t record = 0;     // in the records of the result
  SyncedFieldSet changed = 0;
  PairRef pair;          // whose stamp the write sets
  // A card changed since it was read is not written: the contact is put back as it was
  // before this sync, for the next one to merge with what the card holds then.
  CardFileStamp read_stamp;
  std::optional<ContactRecord> record_before;  // where the merge changed the record
  std::optional<SyncPair> pair_before;         // where the pair is one of the last sync's
};

// A card to remove, unless it changed since it was read.
struct CardRemove {
  std::string file;
  size_t pair;  // of the last sync
  CardFileStamp read_stamp;
};

std::string Path(const std::string& folder, std::string_view file) { return folder + "/" + std::string(file); }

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

// First, Last and Phone1; empty for a contact without a name, which pairs by nothing weaker
// than all its fields.
std::string NameKey(const ContactRecord& r) {
  if (SyncedValue(r, kSyncedFirst).empty() && SyncedValue(r, kSyncedLast).empty()) return {};
  return std::string(SyncedValue(r, kSyncedFirst)) + '\x1f' + std::string(SyncedValue(r, kSyncedLast)) + '\x1f' +
         std::string(SyncedValue(r, kSyncedPhone1));
}

ContactRecord FromBase(std::string_view base) {
  ContactRecord r = ClearedRecord();
  SetSyncedFields(r, base);
  return r;
}

class Sync {
 public:
  Sync(const SyncRequest& request, SyncOutcome& outcome) : rq_(request), out_(outcome) {}
  bool Run();

 private:
  bool Stop(SyncStop why, std::string text) {
    out_.stop = why;
    out_.stopped = std::move(text);
    return false;
  }
  bool ReadState();
  void ReadRecordKeys();
  bool ReadCards();
  void SettleLastPairs();
  void PairNewcomers();
  bool PassesWipeGuard();
  // The fields both sides agreed on at the last sync, read from the state at the first need.
  const std::string& BaseOf(size_t k) {
    int64_t line = 0;
    std::string reason;
    if (!LoadSyncBases(old_, line, reason))
      RunTimeError(kDosReadError, "read " + old_.file + ":" + std::to_string(line) + " (" + reason + ")");
    return old_.pairs[k].base;
  }
  ContactRecord CardFields(const Card& card) {
    return card.read >= 0 ? read_[static_cast<size_t>(card.read)] : FromBase(BaseOf(static_cast<size_t>(card.pair)));
  }
  SyncPair& PairAt(PairRef ref) { return ref.added ? added_[ref.at] : old_.pairs[ref.at]; }
  // Merges record and card against base (none for a new pair). False for a conflict left alone.
  bool Merge(const ContactRecord* base, const ContactRecord& r, const ContactRecord& c, std::string_view file,
             ContactRecord& merged);
  void Pair(int64_t old, size_t record, size_t card);
  void NewCard(size_t record);
  void NewRecord(size_t card);
  void DropRecord(size_t record);
  void DropCard(size_t card);
  std::string FreeFileName(const std::string& uid);
  void Apply();

  const SyncRequest& rq_;
  SyncOutcome& out_;
  std::string folder_label_;
  SyncState old_;                 // updated in place as the pairs are settled
  std::vector<bool> dropped_;     // pairs of old_ the new state leaves out
  std::vector<SyncPair> added_;   // pairs new in this sync
  bool state_changed_ = false;
  // The book's records in book order, as a number and a hash each; the records themselves
  // only once a contact needs work, and then the records the sync adds after them.
  std::vector<uint64_t> record_keys_, record_hashes_;
  std::vector<ContactRecord> records_;
  bool records_loaded_ = false;
  void LoadRecords();
  bool NumberNewRecords();
  int32_t counter_ = -1;  // nextnumber once the new records are in the book
  size_t book_count_ = 0;
  std::vector<bool> record_paired_, record_deleted_, record_changed_;
  CardFolderListing listing_;
  std::vector<Card> cards_;
  std::vector<ContactRecord> read_;  // the fields of the cards read
  std::vector<int64_t> pair_card_;  // the card of each pair of old_, or -1
  std::unordered_set<std::string> new_names_;             // of the cards this sync adds
  std::vector<std::string> unread_;  // card files that could not be read
  std::vector<CardWrite> writes_;
  std::vector<CardRemove> removes_;
  std::vector<bool> added_dropped_;  // pairs of added_ left for the next sync
  void LeaveForNextSync(const CardWrite& w);
  std::vector<RemovedCard> CardsToKeep();
  void RemoveCards();
  std::vector<size_t> new_records_;  // in records_, waiting for their numbers
  std::vector<PairRef> new_record_pair_;
  int this_year_ = 0;
  std::string folder_id_;  // the folder's id, which the UIDs carry
};

bool Sync::ReadCards() {
  std::string reason;
  if (!ListCardFiles(rq_.folder, kCardSuffix, listing_, reason)) {
    return Stop(SyncStop::Problem, PrintableText(rq_.folder) + ": " + reason);
  }
  // The cards in name order, as listed, matched with the pairs in name order, as the state
  // keeps them: one pass over both.
  cards_.reserve(listing_.files.size());
  for (const CardFileEntry& entry : listing_.files) {
    Card& card = cards_.emplace_back();
    card.file = entry.name;
    card.stamp = entry.stamp;
  }
  std::vector<size_t> by_file(old_.pairs.size());
  for (size_t k = 0; k < by_file.size(); ++k) by_file[k] = k;
  auto file_order = [&](size_t a, size_t b) { return old_.pairs[a].file < old_.pairs[b].file; };
  if (!std::is_sorted(by_file.begin(), by_file.end(), file_order)) std::sort(by_file.begin(), by_file.end(), file_order);
  pair_card_.assign(old_.pairs.size(), -1);
  for (size_t i = 0, k = 0; i < cards_.size() && k < by_file.size();) {
    const int order = cards_[i].file.compare(old_.pairs[by_file[k]].file);
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++k;
    } else {
      cards_[i].pair = static_cast<int64_t>(by_file[k]);
      pair_card_[by_file[k]] = static_cast<int64_t>(i);
      ++i;
      ++k;
    }
  }
  std::string text;
  std::vector<ContactRecord> read;
  for (Card& card : cards_) {
    // A card whose file looks as it did holds what both sides agreed on then: it is not read.
    if (card.pair >= 0 && old_.pairs[static_cast<size_t>(card.pair)].stamp == card.stamp) continue;
    const std::string path = Path(rq_.folder, card.file);
    std::string problem;
    // The stamp of what is read: a card changed after the listing is seen as it is read.
    if (!ReadCardFile(path, kMostCardBytes, text, card.stamp, reason)) {
      problem = PrintableText(path) + ": " + reason;
    } else {
      read.clear();
      ImportTally tally;
      ReadError error;
      LineInput in = LinesOfText(text);
      if (!ReadVCards(in, read, tally, error))
        problem = PrintableText(path) + ":" + std::to_string(error.line) + ": " + error.reason;
      else if (read.size() != 1 || tally.skipped_empty > 0)
        problem = PrintableText(path) + ": holds " + std::to_string(read.size() + tally.skipped_empty) +
                  " contacts with a name, not one";
    }
    if (!problem.empty()) {
      out_.problems.push_back(problem + "; left alone");
      unread_.emplace_back(card.file);
      card.unreadable = true;
      continue;
    }
    card.read = static_cast<int64_t>(read_.size());
    read_.push_back(read[0]);
    card.uid = CardUid(text);
  }
  return true;
}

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
      if (x == b) m = y;
      else if (y == b) m = x;
      else conflict = true;
    } else if (x.empty() || y.empty()) {
      m = x.empty() ? y : x;
    } else {
      conflict = true;
    }
    if (conflict) {
      if (rq_.conflict == ConflictRule::Leave) {
        conflicts += (conflicts.empty() ? "" : "; ") + std::string(f.name) + " is " + ShownValue(x) + " in the book, " +
                     ShownValue(y) + " in the folder";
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
  const SyncedFieldSet to_card = DifferingFields(merged, card_fields);
  const SyncedFieldSet to_book = DifferingFields(merged, records_[record]);
  PairRef ref{old < 0, old < 0 ? added_.size() : static_cast<size_t>(old)};
  CardWrite write{std::string(c.file), true, record, to_card, ref, c.stamp, std::nullopt, std::nullopt};
  if (to_card != 0 && to_book != 0) write.record_before = records_[record];
  if (to_card != 0 && old >= 0) write.pair_before = old_.pairs[static_cast<size_t>(old)];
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
  if (to_card != 0) {
    writes_.push_back(std::move(write));
    ++out_.changed_in_folder;
    out_.planned.push_back("changed in " + folder_label_ + ": " + Shown(merged) + " (" + PrintableText(c.file) +
                           "): " + FieldNames(to_card));
  }
}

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
  LoadRecords();
  Card& c = cards_[card];
  c.paired = true;
  ContactRecord r = CardFields(c);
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
  new_record_pair_.push_back(PairRef{true, added_.size() - 1});
  state_changed_ = true;
  ++out_.added_to_book;
  out_.planned.push_back("added to the book: " + Shown(r) + " (from " + PrintableText(c.file) + ")");
}

void Sync::DropRecord(size_t record) {
  LoadRecords();
  record_paired_[record] = true;
  record_deleted_[record] = true;
  state_changed_ = true;
  ++out_.deleted_from_book;
  out_.planned.push_back("deleted from the book: " + Shown(records_[record]));
}

void Sync::DropCard(size_t card) {
  cards_[card].paired = true;
  removes_.push_back({std::string(cards_[card].file), static_cast<size_t>(cards_[card].pair), cards_[card].stamp});
  state_changed_ = true;
  ++out_.deleted_from_folder;
  out_.planned.push_back("deleted from " + folder_label_ + ": " + Shown(CardFields(cards_[card])) + " (" +
                         PrintableText(cards_[card].file) + ")");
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

// The pairs of the last sync: each still paired, merged where a side changed, or gone from one
// side and so from the other (or made anew where the side that kept it changed it).
void Sync::SettleLastPairs() {
  std::unordered_map<uint64_t, size_t> record_at;
  record_at.reserve(book_count_);
  for (size_t i = 0; i < book_count_; ++i)
    if (record_keys_[i] >> 40 != 0) record_at.emplace(record_keys_[i], i);

  for (size_t k = 0; k < old_.pairs.size(); ++k) {
    const SyncPair& old = old_.pairs[k];
    const auto r = record_at.find(PackedRecordNumber(old.record_no));
    const int64_t at = pair_card_[k];
    const size_t card_index = static_cast<size_t>(at);
    const bool has_record = r != record_at.end() && !record_paired_[r->second];
    const bool has_card = at >= 0 && !cards_[card_index].paired && !cards_[card_index].unreadable;
    if (at >= 0 && cards_[card_index].unreadable) {
      // A card that is there but could not be read: the pair waits as it was.
      if (has_record) record_paired_[r->second] = true;
      continue;
    }
    if (has_record && has_card) {
      Card& card = cards_[card_index];
      if (card.read < 0 && record_hashes_[r->second] == old.base_hash) {
        // Unchanged on both sides, as most contacts are.
        record_paired_[r->second] = true;
        card.paired = true;
        continue;
      }
      Pair(static_cast<int64_t>(k), r->second, card_index);
      continue;
    }
    dropped_[k] = true;
    state_changed_ = true;
    if (has_record) {
      // The card is gone: the record goes too, unless the book changed it since.
      if (record_hashes_[r->second] == old.base_hash) DropRecord(r->second);
      else NewCard(r->second);
    } else if (has_card) {
      if (SyncedFieldsHash(CardFields(cards_[card_index])) == old.base_hash) DropCard(card_index);
      else NewRecord(card_index);
    }
  }
}

// Records and cards new to each other: by UID, then by all their fields (what a killed sync
// left), then by name and first phone; those that pair with nothing are new to the other side.
void Sync::PairNewcomers() {
  if (std::find(record_paired_.begin(), record_paired_.end(), false) != record_paired_.end()) LoadRecords();
  std::unordered_map<std::string, size_t> by_uid;
  std::unordered_map<std::string, std::vector<size_t>> by_fields, by_name;
  std::unordered_set<std::string> shared_uids;
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i].paired || cards_[i].unreadable) continue;
    const ContactRecord fields = CardFields(cards_[i]);
    if (std::string uid = cards_[i].Uid(old_); !uid.empty() && !by_uid.emplace(uid, i).second)
      shared_uids.insert(std::move(uid));
    by_fields[SyncedFieldsText(fields)].push_back(i);
    if (const std::string key = NameKey(fields); !key.empty()) by_name[key].push_back(i);
  }
  // A UID two cards hold (a card copied to make another contact) tells neither apart: no
  // record pairs by it, the cards pair by their fields or are new.
  if (!by_uid.empty())
    for (const Card& card : cards_)
      if (card.paired && !card.unreadable)
        if (std::string uid = card.Uid(old_); by_uid.count(uid) != 0) shared_uids.insert(std::move(uid));
  for (const std::string& uid : shared_uids) by_uid.erase(uid);
  auto take = [&](std::unordered_map<std::string, std::vector<size_t>>& index, const std::string& key) -> int64_t {
    const auto found = index.find(key);
    if (found == index.end()) return -1;
    for (const size_t i : found->second)
      if (!cards_[i].paired) return static_cast<int64_t>(i);
    return -1;
  };
  if (!by_uid.empty() || !by_fields.empty())
    for (int round = 0; round < 3; ++round)
      for (size_t i = 0; i < book_count_; ++i) {
        if (record_paired_[i]) continue;
        int64_t card = -1;
        if (round == 0) {
          const auto found = by_uid.find(RecordUid(records_[i], folder_id_));
          if (found != by_uid.end() && !cards_[found->second].paired) card = static_cast<int64_t>(found->second);
        } else if (round == 1) {
          card = take(by_fields, SyncedFieldsText(records_[i]));
        } else if (const std::string key = NameKey(records_[i]); !key.empty()) {
          card = take(by_name, key);
        }
        if (card >= 0) Pair(-1, i, static_cast<size_t>(card));
      }
  // A record whose own card is there but could not be read waits for it, not doubled.
  for (size_t i = 0; i < book_count_; ++i) {
    if (record_paired_[i]) continue;
    const std::string own = RecordUid(records_[i], folder_id_) + kCardSuffix;
    if (std::find(unread_.begin(), unread_.end(), own) == unread_.end()) NewCard(i);
  }
  for (size_t i = 0; i < cards_.size(); ++i)
    if (!cards_[i].paired && !cards_[i].unreadable) NewRecord(i);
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
  Apply();
  return true;
}

// Whether the card at path is another file than the one of read_stamp (or gone): a card
// that could not be read for that reason is left for the next sync, not an error.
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
  // The cards, each whole beside its name and renamed into place. Work files a killed sync
  // left are cleared first.
  if (!writes_.empty()) DropCardWorkFiles(rq_.folder, kCardWorkSuffix);
  std::string reason, original, text;
  added_dropped_.assign(added_.size(), false);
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
      AppendVCard(records_[w.record], this_year_, folder_id_, text);
    }
    CardFileStamp stamp;
    bool changed = false;
    if (!WriteCardFile(path, kCardWorkSuffix, text, stamp, reason, &w.read_stamp, &changed))
      RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    if (changed) LeaveForNextSync(w);
    else PairAt(w.pair).stamp = stamp;
  }
  // The book in one rewrite, in book order: a changed record moves to its key's place, a new
  // one goes after the records of an equal key, as an insertion puts it.
  bool book_changes = false;
  for (size_t i = 0; i < records_.size(); ++i) book_changes = book_changes || record_changed_[i] || record_deleted_[i];
  if (book_changes) {
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t i = 0; i < records_.size(); ++i)
      if (!record_deleted_[i]) order.emplace_back(OrderKey(records_[i]), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    BookChange change;
    BeginBookChange(change, rq_.book);
    for (const auto& [key, i] : order) FileWriteRecord(change.out, &records_[i]);
    if (!removes_.empty()) KeepCardsWithChange(change, old_.folder, CardsToKeep());
    CommitBookChange(change);
  } else if (!removes_.empty()) {
    KeepCardsWithLastChange(rq_.book, old_.folder, CardsToKeep());
  }
  RemoveCards();
  if (counter_ >= 0) IniWriteInteger("nextnumber", counter_, kIniFileName);
  if (!state_changed_) return;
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

}  // namespace

bool SyncBook(const SyncRequest& request, SyncOutcome& outcome) {
  outcome = SyncOutcome();
  return Sync(request, outcome).Run();
}

/*
 * Brings a book and a folder of cards into agreement by comparing both with the state saved by the
 * last sync. Run loads all three, settles the old pairs, matches what is left by ever weaker keys,
 * and turns the rest into new cards or records. Until then changes to book and folder are only
 * planned and counted; Apply carries them out and saves the new state last. Records, cards and new
 * pairs refer to each other by index, so their vectors only grow during a sync and deletions are
 * marks.
 */
#include "interchange/sync_book.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "config/ini_file.h"
#include "db/record_store.h"
#include "interchange/record_uid.h"
#include "interchange/sync_fields.h"
#include "interchange/sync_state.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "interchange/vcard_writer.h"
#include "platform/card_folder.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/run_time_error.h"
#include "screen/console.h"

namespace {

// A card bigger than this (a photo of many megabytes) is left alone.
constexpr size_t kMostCardBytes = 64 * 1024 * 1024;

// A card file that was read as exactly one contact. Once the sync has decided what becomes of it,
// paired is set and the later steps pass it by.
struct Card {
  std::string file;
  std::string uid;
  CardFileStamp stamp;
  ContactRecord fields{};
  bool paired = false;
};

// A card to write: a card of the folder brought up to date, or a new one.
struct CardWrite {
  std::string file;
  bool rewrite = false;  // of the card that is there, else a new card
  size_t record = 0;     // in the records of the result
  SyncedFieldSet changed = 0;
  int64_t pair = -1;     // in the new state, whose stamp the write sets
};

std::string Path(const std::string& folder, const std::string& file) { return folder + "/" + file; }

// How a contact is named in the lines a sync prints: its name, else its company.
std::string Shown(const ContactRecord& r) {
  // The first three synced fields are taken by position as first name, last name and company, so
  // this depends on the order of kSyncedFields.
  std::string cp437(FieldValue(r, *kSyncedFields[0]));
  const std::string_view last = FieldValue(r, *kSyncedFields[1]);
  if (!last.empty()) cp437 += (cp437.empty() ? "" : " ") + std::string(last);
  if (cp437.empty()) cp437 = FieldValue(r, *kSyncedFields[2]);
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
  // Bit i stands for kSyncedFields[i]: a set of 5 (bits 0 and 2) names the first and the third
  // field.
  for (size_t i = 0; i < kSyncedFieldCount; ++i)
    if ((set >> i & 1) != 0) names += (names.empty() ? "" : ", ") + std::string(kSyncedFields[i]->name);
  return names;
}

// The set is 0 when the two agree in every synced field. Other fields of the record are not looked
// at.
SyncedFieldSet Differing(const ContactRecord& a, const ContactRecord& b) {
  SyncedFieldSet set = 0;
  for (size_t i = 0; i < kSyncedFieldCount; ++i)
    if (FieldValue(a, *kSyncedFields[i]) != FieldValue(b, *kSyncedFields[i])) set |= SyncedFieldSet{1} << i;
  return set;
}

std::string AllFieldsKey(const ContactRecord& r) {
  std::string key;
  for (const ContactField* f : kSyncedFields) {
    key += FieldValue(r, *f);
    // The mark after each value keeps neighbours apart: "ab", "c" and "a", "bc" would otherwise
    // give one key.
    key += '\x1f';
  }
  return key;
}

// First, Last and Phone1; empty for a contact without a name, which pairs by nothing weaker
// than all its fields.
std::string NameKey(const ContactRecord& r) {
  if (FieldValue(r, *kSyncedFields[0]).empty() && FieldValue(r, *kSyncedFields[1]).empty()) return {};
  return std::string(FieldValue(r, *kSyncedFields[0])) + '\x1f' + std::string(FieldValue(r, *kSyncedFields[1])) +
         '\x1f' + std::string(FieldValue(r, *kSyncedFields[9]));
}

// One sync from start to end. Run is meant for a single call on each object, since the lists and
// counts it fills are not emptied first.
class Sync {
 public:
  Sync(const SyncRequest& request, SyncOutcome& outcome) : rq_(request), out_(outcome) {}
  bool Run();

 private:
  bool ReadCards();
  // Merges record and card against base (none for a new pair). False for a conflict left alone.
  bool Merge(const ContactRecord* base, size_t record, size_t card, ContactRecord& merged, SyncedFieldSet& to_card,
             SyncedFieldSet& to_book);
  void Pair(const SyncPair* old, size_t record, size_t card);
  void NewCard(size_t record);
  void NewRecord(size_t card);
  void DeleteRecord(size_t record);
  void DeleteCard(size_t card);
  std::string FreeFileName(const std::string& uid);
  void Apply();

  const SyncRequest& rq_;
  SyncOutcome& out_;
  std::string folder_label_;
  SyncState old_;
  // Gathers every pair that goes on, also those left waiting; a pair not put here is forgotten by
  // the next sync.
  SyncState new_;
  // Set by whatever makes new_ differ from old_, so a sync that finds nothing to do leaves the
  // state file alone.
  bool state_changed_ = false;
  std::vector<ContactRecord> records_;  // the book, then the records the sync adds
  size_t book_count_ = 0;
  // One flag for each entry of records_, by the same index; whoever adds a record must add to all
  // three.
  std::vector<bool> record_paired_, record_deleted_, record_changed_;
  std::vector<Card> cards_;
  // SIZE_MAX in place of an index marks a name claimed for a card not yet written, which has no
  // entry in cards_.
  std::unordered_map<std::string, size_t> card_at_;  // by file name
  std::vector<std::string> unread_;  // card files that could not be read
  std::vector<CardWrite> writes_;
  std::vector<std::string> removes_;
  std::vector<size_t> new_records_;  // in records_, waiting for their numbers
  // Runs beside new_records_: entry k is the pair in new_ that gets the number given to new record
  // k.
  std::vector<int64_t> new_record_pair_;
  int this_year_ = 0;
};

// False only when the folder cannot be listed. A single card that cannot be used is reported as a
// problem and left out of cards_, and the sync goes on.
bool Sync::ReadCards() {
  std::vector<CardFileEntry> files;
  std::string reason;
  if (!ListCardFiles(rq_.folder, kCardSuffix, files, reason)) {
    out_.stopped = PrintableText(rq_.folder) + ": " + reason;
    return false;
  }
  std::unordered_map<std::string, const SyncPair*> pair_of;
  for (const SyncPair& p : old_.pairs) pair_of.emplace(p.file, &p);
  std::string text;
  std::vector<ContactRecord> read;
  for (CardFileEntry& entry : files) {
    Card card;
    card.file = std::move(entry.name);
    card.stamp = entry.stamp;
    const auto known = pair_of.find(card.file);
    // The stamp decides whether the file is opened at all, which spares a large folder from being
    // read whole at every sync.
    if (known != pair_of.end() && known->second->stamp == card.stamp) {
      // Unchanged since the last sync: it holds what both sides agreed on then.
      card.uid = known->second->uid;
      card.fields = known->second->base;
    } else {
      const std::string path = Path(rq_.folder, card.file);
      if (!ReadCardFile(path, kMostCardBytes, text, reason)) {
        out_.problems.push_back(PrintableText(path) + ": " + reason + "; left alone");
        unread_.push_back(card.file);
        continue;
      }
      read.clear();
      ImportTally tally;
      ReadError error;
      LineInput in = LinesOfText(text);
      if (!ReadVCards(in, read, tally, error)) {
        out_.problems.push_back(PrintableText(path) + ":" + std::to_string(error.line) + ": " + error.reason +
                                "; left alone");
        unread_.push_back(card.file);
        continue;
      }
      // A record pairs with one contact, so a file with two, or with one and an empty one beside
      // it, is not used. The number reported counts both kinds.
      if (read.size() != 1 || tally.skipped_empty > 0) {
        out_.problems.push_back(PrintableText(path) + ": holds " + std::to_string(read.size() + tally.skipped_empty) +
                                " contacts with a name, not one; left alone");
        unread_.push_back(card.file);
        continue;
      }
      card.fields = read[0];
      card.uid = CardUid(text);
    }
    // The index is taken before the card is appended, so it is the place the card is about to get.
    card_at_.emplace(card.file, cards_.size());
    cards_.push_back(std::move(card));
  }
  return true;
}

bool Sync::Merge(const ContactRecord* base, size_t record, size_t card, ContactRecord& merged,
                 SyncedFieldSet& to_card, SyncedFieldSet& to_book) {
  const ContactRecord& r = records_[record];
  const ContactRecord& c = cards_[card].fields;
  // merged starts as a copy of the record, so whatever is not synced comes from the book. x and y
  // below look into the originals, which setting fields of merged does not touch.
  merged = r;
  std::string conflicts;
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    const ContactField& f = *kSyncedFields[i];
    const std::string_view x = FieldValue(r, f), y = FieldValue(c, f);
    if (x == y) continue;
    std::string_view m;
    bool conflict = false;
    // With a base, the side that differs from it wins, even by being emptied: base "Rome", book
    // "", folder "Rome" clears the field. If base is "1", book "2" and folder "3", both changed
    // and it is a conflict. Without a base nobody can tell who changed, so a filled field beats an
    // empty one and two different texts conflict.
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
      // The loop goes on after a conflict, so the one line printed names every field in dispute.
      if (rq_.conflict == ConflictRule::Leave) {
        conflicts += (conflicts.empty() ? "" : "; ") + std::string(f.name) + " is " + ShownValue(x) + " in the book, " +
                     ShownValue(y) + " in the folder";
        continue;
      }
      m = rq_.conflict == ConflictRule::Book ? x : y;
    }
    SetRecordField(merged, f, m);
  }
  // One field in conflict holds back the whole pair, including fields that would have merged.
  if (!conflicts.empty()) {
    out_.conflicts.push_back("conflict: " + Shown(r) + " (" + PrintableText(cards_[card].file) + "): " + conflicts);
    return false;
  }
  // Both sets can be filled at once, when each side changed a different field; the pair is then
  // written on both sides.
  to_card = Differing(merged, c);
  to_book = Differing(merged, r);
  return true;
}

void Sync::Pair(const SyncPair* old, size_t record, size_t card) {
  // Both are marked before merging, so that a conflict left alone is not also taken for a new
  // record and a new card, which would double the contact.
  record_paired_[record] = true;
  cards_[card].paired = true;
  ContactRecord merged;
  SyncedFieldSet to_card = 0, to_book = 0;
  if (!Merge(old != nullptr ? &old->base : nullptr, record, card, merged, to_card, to_book)) {
    // Left as it is on both sides, and as it was in the state, so the next sync sees the
    // same conflict until one side gives way.
    if (old != nullptr) new_.pairs.push_back(*old);
    return;
  }
  SyncPair pair;
  pair.file = cards_[card].file;
  pair.uid = cards_[card].uid;
  pair.record_no = ShortText(records_[record].RecordNo);
  pair.stamp = cards_[card].stamp;
  // Both sides will hold merged once Apply is done, so it is what the next sync compares with.
  pair.base = merged;
  const std::string& label = folder_label_;
  if (to_book != 0) {
    for (size_t i = 0; i < kSyncedFieldCount; ++i)
      if ((to_book >> i & 1) != 0)
        SetRecordField(records_[record], *kSyncedFields[i], FieldValue(merged, *kSyncedFields[i]));
    record_changed_[record] = true;
    ++out_.changed_in_book;
    out_.planned.push_back("changed in the book: " + Shown(merged) + ": " + FieldNames(to_book));
  }
  // A new stamp alone is worth saving, although no field differs: with the old one, the next sync
  // would read the card again.
  if (old == nullptr || to_card != 0 || to_book != 0 || !(old->stamp == pair.stamp) || old->uid != pair.uid ||
      old->record_no != pair.record_no)
    state_changed_ = true;
  new_.pairs.push_back(std::move(pair));
  if (to_card != 0) {
    // The pair was appended just above, so its index is the last one. Its stamp is still that of
    // the old file until Apply has written the card.
    writes_.push_back({cards_[card].file, true, record, to_card, static_cast<int64_t>(new_.pairs.size() - 1)});
    ++out_.changed_in_folder;
    out_.planned.push_back("changed in " + label + ": " + Shown(merged) + " (" + PrintableText(cards_[card].file) +
                           "): " + FieldNames(to_card));
  }
}

// Makes a file name from a UID and claims it at once, so two new cards of one sync cannot get the
// same name. With the stem already taken it tries the stem with "-2", then "-3". Characters other
// than ASCII letters, digits, "-" and "_" become "_", which keeps a "/" from leading out of the
// folder.
std::string Sync::FreeFileName(const std::string& uid) {
  std::string stem = uid;
  for (char& c : stem)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_')) c = '_';
  if (stem.empty()) stem = "quorvel-contact";
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? "" : "-" + std::to_string(n)) + kCardSuffix;
    if (card_at_.emplace(name, SIZE_MAX).second) return name;
  }
}

// Also used when a card was removed but its record changed since: the record then gets a fresh
// card under this folder's UID. The stamp of the pair is set when Apply writes the file.
void Sync::NewCard(size_t record) {
  record_paired_[record] = true;
  SyncPair pair;
  pair.uid = RecordUid(records_[record]);
  pair.file = FreeFileName(pair.uid);
  pair.record_no = ShortText(records_[record].RecordNo);
  pair.base = records_[record];
  new_.pairs.push_back(pair);
  state_changed_ = true;
  writes_.push_back({pair.file, false, record, 0, static_cast<int64_t>(new_.pairs.size() - 1)});
  ++out_.added_to_folder;
  out_.planned.push_back("added to " + folder_label_ + ": " + Shown(records_[record]) + " (" + pair.file + ")");
}

void Sync::NewRecord(size_t card) {
  cards_[card].paired = true;
  ContactRecord r = cards_[card].fields;
  // The number and date a card brings do not count: Apply gives the new record its own, and until
  // then the pair has no record number.
  SetShortText(r.RecordNo, "");
  SetShortText(r.ContactDate, "");
  records_.push_back(r);
  record_paired_.push_back(true);
  record_deleted_.push_back(false);
  // Marked as changed from the start, since this is what makes Apply rewrite the book.
  record_changed_.push_back(true);
  new_records_.push_back(records_.size() - 1);
  SyncPair pair;
  pair.file = cards_[card].file;
  pair.uid = cards_[card].uid;
  pair.stamp = cards_[card].stamp;
  pair.base = r;
  new_.pairs.push_back(pair);
  new_record_pair_.push_back(static_cast<int64_t>(new_.pairs.size() - 1));
  state_changed_ = true;
  ++out_.added_to_book;
  out_.planned.push_back("added to the book: " + Shown(r) + " (from " + PrintableText(pair.file) + ")");
}

void Sync::DeleteRecord(size_t record) {
  record_paired_[record] = true;
  // The record keeps its place in records_, so other indexes stay right; Apply leaves it out when
  // it writes the book. No pair goes to new_.
  record_deleted_[record] = true;
  state_changed_ = true;
  ++out_.deleted_from_book;
  out_.planned.push_back("deleted from the book: " + Shown(records_[record]));
}

void Sync::DeleteCard(size_t card) {
  cards_[card].paired = true;
  removes_.push_back(cards_[card].file);
  state_changed_ = true;
  ++out_.deleted_from_folder;
  out_.planned.push_back("deleted from " + folder_label_ + ": " + Shown(cards_[card].fields) + " (" +
                         PrintableText(cards_[card].file) + ")");
}

// False means the sync stopped, with the reason in out_.stopped, before any card, book or state
// was written. The order of loading matters: ReadCards relies on the old pairs, so they must be
// read, and dropped if they belong to another folder, before it runs.
bool Sync::Run() {
  folder_label_ = PrintableText(rq_.folder);
  this_year_ = DosGetDate().year;
  const std::string state_name = SyncStateFileName(rq_.book);
  int64_t line = 0;
  std::string reason;
  if (!ReadSyncState(state_name, old_, line, reason)) {
    out_.stopped = state_name + ":" + std::to_string(line) + ": " + reason;
    return false;
  }
  new_.folder = CardFolderIdentity(rq_.folder);
  // A state made with another folder says nothing about this one: the sync starts afresh.
  if (old_.folder != new_.folder) {
    old_.pairs.clear();
    state_changed_ = true;
  }
  ScanBook(rq_.book, [&](const ContactRecord& r, int64_t, int64_t) { records_.push_back(r); });
  book_count_ = records_.size();
  record_paired_.assign(book_count_, false);
  record_deleted_.assign(book_count_, false);
  record_changed_.assign(book_count_, false);
  if (!ReadCards()) return false;

  std::unordered_map<std::string, size_t> record_at;
  // If two records share a number, the first one answers for the old pair; the other stays free
  // for the matching further down.
  for (size_t i = 0; i < book_count_; ++i) record_at.emplace(ShortText(records_[i].RecordNo), i);

  // The pairs of the last sync.
  for (const SyncPair& old : old_.pairs) {
    const auto r = record_at.find(old.record_no);
    const auto c = card_at_.find(old.file);
    const bool has_record = r != record_at.end() && !record_paired_[r->second];
    // The test for SIZE_MAX must come before cards_ is indexed: NewCard can claim names while this
    // loop is still running.
    const bool has_card = c != card_at_.end() && c->second != SIZE_MAX && !cards_[c->second].paired;
    const bool card_unread = !has_card && FileNameTaken(Path(rq_.folder, old.file));
    if (card_unread) {
      // A card that is there but could not be read: the pair waits as it was.
      if (has_record) record_paired_[r->second] = true;
      new_.pairs.push_back(old);
      continue;
    }
    // With both there, they are merged. With one missing, the other side deleted it: the survivor
    // goes too if it still equals the base, but a change made since outweighs the deletion. A
    // record deleted in the book whose card got a new phone number therefore comes back as a new
    // record.
    if (has_record && has_card) {
      Pair(&old, r->second, c->second);
    } else if (has_record) {
      // The card is gone: the record goes too, unless the book changed it since.
      if (SameSyncedFields(records_[r->second], old.base)) DeleteRecord(r->second);
      else NewCard(r->second);
    } else if (has_card) {
      if (SameSyncedFields(cards_[c->second].fields, old.base)) DeleteCard(c->second);
      else NewRecord(c->second);
    } else {
      state_changed_ = true;  // gone on both sides
    }
  }

  // Records and cards new to each other: by UID, then by all their fields (what a killed
  // sync left), then by name and first phone.
  std::unordered_map<std::string, size_t> by_uid;
  std::unordered_map<std::string, std::vector<size_t>> by_fields, by_name;
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i].paired) continue;
    // Cards without a UID stay out, so a record without a number, whose UID is empty, finds
    // nothing in the first round.
    if (!cards_[i].uid.empty()) by_uid.emplace(cards_[i].uid, i);
    by_fields[AllFieldsKey(cards_[i].fields)].push_back(i);
    if (const std::string key = NameKey(cards_[i].fields); !key.empty()) by_name[key].push_back(i);
  }
  auto take = [&](std::unordered_map<std::string, std::vector<size_t>>& index, const std::string& key) -> int64_t {
    const auto found = index.find(key);
    if (found == index.end()) return -1;
    // Cards taken by earlier records are skipped, so two equal records and two equal cards pair
    // one to one, in order.
    for (const size_t i : found->second)
      if (!cards_[i].paired) return static_cast<int64_t>(i);
    return -1;
  };
  // The rounds are the outer loop so that every record tries the stronger key before any tries a
  // weaker one. Otherwise an early record could take by name the card that carries a later
  // record's UID.
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < book_count_; ++i) {
      if (record_paired_[i]) continue;
      int64_t card = -1;
      if (round == 0) {
        const auto found = by_uid.find(RecordUid(records_[i]));
        if (found != by_uid.end() && !cards_[found->second].paired) card = static_cast<int64_t>(found->second);
      } else if (round == 1) {
        card = take(by_fields, AllFieldsKey(records_[i]));
      } else if (const std::string key = NameKey(records_[i]); !key.empty()) {
        card = take(by_name, key);
      }
      // There is no base for such a pair: empty fields are filled from the other side, and
      // different texts are a conflict.
      if (card >= 0) Pair(nullptr, i, static_cast<size_t>(card));
    }
  // A record whose own card is there but could not be read waits for it, not doubled.
  for (size_t i = 0; i < book_count_; ++i) {
    const std::string own = RecordUid(records_[i]) + kCardSuffix;
    if (!record_paired_[i] && std::find(unread_.begin(), unread_.end(), own) == unread_.end()) NewCard(i);
  }
  for (size_t i = 0; i < cards_.size(); ++i)
    if (!cards_[i].paired) NewRecord(i);

  // A folder unmounted or emptied by mistake must not empty the book, nor the other way.
  auto wipes = [](int64_t deleted, int64_t total) { return deleted > 0 && (deleted == total || 2 * deleted > total); };
  // Deleting more than half of a side stops the sync: 2 of 4 goes through, 3 of 4 or 1 of 1 does
  // not. The totals are the records the book had at the start and the cards that could be read,
  // without those the sync adds.
  if (!rq_.force) {
    if (wipes(out_.deleted_from_book, static_cast<int64_t>(book_count_))) {
      out_.stopped = "the sync would delete " + std::to_string(out_.deleted_from_book) + " of the book's " +
                     std::to_string(book_count_) + " contacts; nothing done (--force deletes them)";
      return false;
    }
    if (wipes(out_.deleted_from_folder, static_cast<int64_t>(cards_.size()))) {
      out_.stopped = "the sync would delete " + std::to_string(out_.deleted_from_folder) + " of the folder's " +
                     std::to_string(cards_.size()) + " cards; nothing done (--force deletes them)";
      return false;
    }
  }
  // A dry run gives the same counts and planned lines, but leaves cards, book and state unwritten.
  if (!rq_.dry_run) Apply();
  return true;
}

void Sync::Apply() {
  // Numbers for the new records first: a kill after this only leaves numbers unused.
  if (!new_records_.empty()) {
    std::vector<int32_t> in_use;
    for (size_t i = 0; i < book_count_; ++i) in_use.push_back(RecordNumberValue(ShortText(records_[i].RecordNo)));
    std::sort(in_use.begin(), in_use.end());
    int32_t next = IniReadInteger("nextnumber", kIniFileName);
    // A setting read as -1 starts the count at 1.
    if (next == -1) next = 1;
    const std::string today = TodayText();
    // Numbers in the book are stepped over: with 1, 2 and 4 in use and next at 1, two new records
    // get 3 and 5, and 6 is stored as the next number.
    for (size_t k = 0; k < new_records_.size(); ++k) {
      while (std::binary_search(in_use.begin(), in_use.end(), next)) ++next;
      ContactRecord& r = records_[new_records_[k]];
      SetShortText(r.RecordNo, RecordNumberText(next));
      SetShortText(r.ContactDate, today);
      new_.pairs[static_cast<size_t>(new_record_pair_[k])].record_no = ShortText(r.RecordNo);
      ++next;
    }
    IniWriteInteger("nextnumber", next, kIniFileName);
  }

  // The cards, each whole beside its name and renamed into place. Work files a killed sync
  // left are cleared first.
  std::vector<CardFileEntry> stale;
  std::string reason;
  // Clearing is only tidying: a failure to list or remove these files does not stop the sync.
  if (ListCardFiles(rq_.folder, kCardWorkSuffix, stale, reason))
    for (const CardFileEntry& e : stale) RemoveCardFile(Path(rq_.folder, e.name), reason);
  std::string original, text;
  for (const CardWrite& w : writes_) {
    const std::string path = Path(rq_.folder, w.file);
    // The text is reused from card to card, and AppendVCard adds to its end, so it must start
    // empty.
    text.clear();
    if (w.rewrite) {
      // Planning kept only the fields of the card, so its text is read again to carry over the
      // lines that belong to no changed field.
      if (!ReadCardFile(path, kMostCardBytes, original, reason))
        RunTimeError(kDosReadError, "read " + PrintableText(path) + " (" + reason + ")");
      // The record already holds the merged values, since Pair put the folder's changes into it
      // while planning.
      RewriteVCard(original, records_[w.record], w.changed, this_year_, text);
    } else {
      AppendVCard(records_[w.record], this_year_, text);
    }
    CardFileStamp stamp;
    if (!WriteCardFile(path, kCardWorkSuffix, text, stamp, reason))
      RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    // The stamp of the file just written lets the next sync know the card as unchanged; it has to
    // be set before the state is saved.
    new_.pairs[static_cast<size_t>(w.pair)].stamp = stamp;
  }
  for (const std::string& file : removes_)
    if (!RemoveCardFile(Path(rq_.folder, file), reason))
      RunTimeError(kDosWriteError, "erase " + PrintableText(Path(rq_.folder, file)) + " (" + reason + ")");

  // The book in one rewrite, in book order: a changed record moves to its key's place, a new
  // one goes after the records of an equal key, as an insertion puts it.
  bool book_changes = false;
  for (size_t i = 0; i < records_.size(); ++i) book_changes = book_changes || record_changed_[i] || record_deleted_[i];
  if (book_changes) {
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t i = 0; i < records_.size(); ++i)
      if (!record_deleted_[i]) order.emplace_back(OrderKey(records_[i]), i);
    // Equal keys keep the order of records_, where new records stand behind those of the book; a
    // plain sort could mix them.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    FileCheckReplaceable(rq_.book);
    const std::string work = InsertionWorkFileName(rq_.book);
    DosFile f;
    FileCreate(f, work, kContactRecordSize);
    for (const auto& [key, i] : order) FileWriteRecord(f, &records_[i]);
    FileClose(f);
    FileReplace(work, rq_.book);
  }
  // Saved after cards and book are in place. Were it saved first and the sync killed before the
  // book was written, the next one would take the book's old values for fresh changes and carry
  // them into the folder.
  if (state_changed_) WriteSyncState(SyncStateFileName(rq_.book), new_);
}

}  // namespace

bool SyncBook(const SyncRequest& request, SyncOutcome& outcome) {
  // Counts and lines of an earlier sync are dropped, since the run only adds to them.
  outcome = SyncOutcome();
  return Sync(request, outcome).Run();
}

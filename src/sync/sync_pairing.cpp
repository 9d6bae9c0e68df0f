// Which card each record goes with: the last sync's pairs settled, then records and cards
// new to each other paired or made new on the other side.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "db/record_numbers.h"
#include "interchange/record_uid.h"
#include "sync/sync_run.h"

namespace sync_run {

namespace {

// First, Last and Phone1; empty for a contact without a name, which pairs by nothing weaker
// than all its fields.
std::string NameKey(const ContactRecord& r) {
  if (SyncedValue(r, kSyncedFirst).empty() && SyncedValue(r, kSyncedLast).empty()) return {};
  return std::string(SyncedValue(r, kSyncedFirst)) + '\x1f' + std::string(SyncedValue(r, kSyncedLast)) + '\x1f' +
         std::string(SyncedValue(r, kSyncedPhone1));
}

}  // namespace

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

}  // namespace sync_run

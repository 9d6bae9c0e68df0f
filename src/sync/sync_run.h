#pragma once
// The run of one sync (sync/sync_book.h), shared by the files of its steps: the folder's
// cards read (sync_listing.cpp), the contacts paired (sync_pairing.cpp) and what each pair
// needs planned (sync_plan.cpp), then the plan carried out (sync_apply.cpp), the cards kept
// beside the records following what the folder brings (sync_kept_cards.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/book_change.h"
#include "db/contact_record.h"
#include "interchange/cards_file.h"
#include "interchange/sync_fields.h"
#include "platform/card_folder.h"
#include "platform/run_time_error.h"
#include "sync/removed_cards.h"
#include "sync/sync_book.h"
#include "sync/sync_state.h"

namespace sync_run {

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
  bool follows = false;  // the card was read: the record's kept card becomes what is written
};

// A card read whose text the record's kept card becomes (sync/sync_kept_cards.cpp), unless it
// changed since it was read.
struct CardFollow {
  std::string file;
  size_t record;  // in the records of the result
  CardFileStamp read_stamp;
};

// A card to remove, unless it changed since it was read.
struct CardRemove {
  std::string file;
  size_t pair;  // of the last sync
  CardFileStamp read_stamp;
};

std::string Path(const std::string& folder, std::string_view file);
// Whether the card at path is another file than the one of read_stamp (or gone): a card
// that could not be read for that reason is left for the next sync, not an error.
bool ChangedSince(const std::string& path, const CardFileStamp& read_stamp);
// A record holding the fields of a pair's base, all else cleared.
ContactRecord FromBase(std::string_view base);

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
  void WriteCards();
  void WriteBook();
  void WriteState();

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

  // The cards kept beside the records: what the folder brings joins the book's change.
  std::vector<CardFollow> follows_;
  BookCards kept_;
  bool kept_open_ = false;
  CardsChange kept_change_;
  bool kept_changing_ = false;
  uint64_t kept_old_fingerprint_ = 0;  // of the book before the sync
  int64_t kept_old_size_ = 0;
  std::string made_;  // working room
  BookCards& KeptCards();
  CardsChange& KeptChange();
  // Whether the kept card changed.
  bool KeepFolderCard(size_t record, std::string_view text);
  void DropKeptCard(size_t record);
  void FollowReadCards();
  void FinishKeptCards(BookChange* change, uint64_t new_fingerprint, int64_t new_size);
};

}  // namespace sync_run

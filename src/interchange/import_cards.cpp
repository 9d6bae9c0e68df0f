#include "interchange/import_cards.h"

#include <algorithm>

#include "db/book_fingerprint.h"
#include "db/record_numbers.h"
#include "interchange/record_card.h"
#include "interchange/sync_fields.h"
#include "platform/clock.h"

void BeginImportCards(const std::string& book, ImportTally& tally, ImportCards& cards, bool made_to_hold_more) {
  cards.book = book;
  cards.this_year = DosGetDate().year;
  BeginCardsChange(book, cards.change);
  tally.on_card = [&cards, &tally, made_to_hold_more](std::string_view card, const ContactRecord& record,
                                                      size_t index) {
    if (!made_to_hold_more && !CardHoldsMore(card, record, cards.this_year, cards.made)) return;
    cards.kept.push_back({index, AddChangedCard(cards.change, card, SyncedFieldsHash(record), 0, tally.card_lines)});
  };
}

void NoteOwnNumbers(const std::vector<ContactRecord>& records, const ImportTally& tally, ImportCards& cards) {
  for (const size_t i : tally.own_uid_records) cards.own_numbers.emplace_back(i, PackedRecordNumber(records[i].RecordNo));
}

void NumberImportCards(const std::vector<ContactRecord>& records, const Replacements& replacing,
                       const std::vector<std::pair<size_t, uint64_t>>& present, ImportCards& cards) {
  const std::vector<size_t>& aside = replacing.set_aside;
  const auto own_number = [&](size_t index) {
    const auto at = std::lower_bound(cards.own_numbers.begin(), cards.own_numbers.end(), std::make_pair(index, uint64_t{0}));
    return at != cards.own_numbers.end() && at->first == index ? at->second : 0;
  };
  std::vector<bool> aside_kept(aside.size(), false);
  for (const ImportCards::Kept& k : cards.kept) {
    const auto before = std::lower_bound(aside.begin(), aside.end(), k.record);
    uint64_t& number = cards.change.changes[k.at].record_no;
    if (before != aside.end() && *before == k.record) {
      // Set aside: it takes the place of the stored record its UID names, under that number.
      number = own_number(k.record);
      aside_kept[static_cast<size_t>(before - aside.begin())] = true;
    } else {
      // Where it stood once those set aside were taken out, then once those present were.
      const size_t at = k.record - static_cast<size_t>(before - aside.begin());
      const auto held = std::lower_bound(present.begin(), present.end(), std::make_pair(at, uint64_t{0}));
      number = held != present.end() && held->first == at
                   ? held->second
                   : PackedRecordNumber(records[at - static_cast<size_t>(held - present.begin())].RecordNo);
    }
  }
  // A stored record whose place a card without more than its record takes keeps no card.
  for (size_t i = 0; i < aside.size(); ++i)
    if (!aside_kept[i]) DropCard(cards.change, own_number(aside[i]));
  cards.contacts_kept = static_cast<int64_t>(cards.kept.size());
  cards.kept = {};
  cards.own_numbers = {};
}

void FinishImportCards(ImportCards& cards, BookChange* book_change, const BookPrints* prints) {
  if (book_change != nullptr) {
    FinishCardsChange(cards.change, prints->old_fingerprint, prints->old_size, prints->new_fingerprint,
                      prints->new_size, book_change);
    return;
  }
  // The book stays as it is: the cards go with it, whose print is taken now.
  int64_t size = 0;
  const uint64_t fingerprint = FingerprintOfBook(cards.book, &size);
  FinishCardsChange(cards.change, fingerprint, size, fingerprint, size, nullptr);
}

void AbandonImportCards(ImportCards& cards) { AbandonCardsChange(cards.change); }

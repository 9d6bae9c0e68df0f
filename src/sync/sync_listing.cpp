// The sync's first look at its folder: the card files listed, matched with the last sync's
// pairs, and read where they changed since.
#include <algorithm>

#include "interchange/text_codec.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "sync/sync_run.h"

namespace sync_run {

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

}  // namespace sync_run

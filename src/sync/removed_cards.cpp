/*
 * Keeps the cards a sync removes in a file beside the book, reads that file back with checks, and
 * moves the cards back into or out of the folder for an undo. The sync enters through
 * KeepCardsWithChange or KeepCardsWithLastChange, and both end in WriteRemovedCards. The undo's
 * side runs from FindRemovedCards to PlanRemovedCardsMove, which compares the folder with the kept
 * texts, and then to MoveRemovedCards, which alone touches the card files. The change mark stored
 * in the file ties its cards to one change of the book.
 */
#include "sync/removed_cards.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "db/own_files.h"
#include "interchange/text_codec.h"
#include "platform/dos_file.h"
#include "platform/file_replacement.h"
#include "platform/plain_files.h"
#include "platform/run_time_error.h"
#include "sync/sync_book.h"
#include "sync/sync_state.h"

namespace {

constexpr std::string_view kHeading = "qvl removed cards 1";

std::string RemovedCardsWorkFileName(const std::string& file) { return file + "$"; }

void WriteRemovedCards(DosFile& f, const RemovedCards& kept) {
  const BookChangeMark& c = kept.change;
  TextWrite(f, std::string(kHeading) + "\nchange\t" + std::to_string(c.made.size) + '\t' +
                   std::to_string(c.made.fingerprint) + '\t' + std::to_string(c.replaced.size) + '\t' +
                   std::to_string(c.replaced.fingerprint) + "\nfolder\t" + std::to_string(kept.folder.size()) + '\n' +
                   kept.folder + '\n');
  // The lengths come first so that a name or text may itself hold tabs and line ends. A card
  // "a.vcf" of 120 bytes gives the line "card", 5, 120, then the 5 and 120 bytes run together and
  // a closing newline. ReadRemovedCards expects exactly this layout.
  for (const RemovedCard& card : kept.cards) {
    TextWrite(f, "card\t" + std::to_string(card.file.size()) + '\t' + std::to_string(card.text.size()) + '\n');
    TextWrite(f, card.file);
    TextWrite(f, card.text);
    TextWrite(f, "\n");
  }
}

// The file as it is read: the next line, the next bytes, numbers in a line's columns.
struct Reader {
  // Only a view: the bytes it was made from must outlive the reader. Bytes copies its part out,
  // while Line hands back another view.
  std::string_view rest;
  bool Line(std::string_view& line) {
    const size_t end = rest.find('\n');
    // A last line without its newline is no line, so a file cut short there is reported as
    // damaged.
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return true;
  }
  bool Bytes(size_t n, std::string& out) {
    if (rest.size() < n) return false;
    out.assign(rest.substr(0, n));
    rest.remove_prefix(n);
    return true;
  }
  // The line's columns after its first, a tab before each, as numbers.
  template <typename... T>
  bool Numbers(std::string_view line, std::string_view first, T&... values) {
    // With first "folder", the line "folder", tab, 12 sets one value to 12. A missing column, a
    // number too large for its type, or anything left after the last number fails. Values read
    // before the failure stay set.
    if (line.substr(0, first.size()) != first) return false;
    line.remove_prefix(first.size());
    auto one = [&line](auto& value) {
      if (line.empty() || line[0] != '\t') return false;
      line.remove_prefix(1);
      const auto [end, err] = std::from_chars(line.data(), line.data() + line.size(), value);
      line.remove_prefix(static_cast<size_t>(end - line.data()));
      return err == std::errc();
    };
    return (one(values) && ...) && line.empty();
  }
};

}  // namespace

bool ReadRemovedCards(const std::string& name, RemovedCards& kept, std::string& reason) {
  // Cleared before anything can fail, so a missing file gives an empty result. After a false
  // return kept may hold the part read so far, which a caller must not use.
  kept = RemovedCards();
  if (!FileNameTaken(name)) return true;
  std::string bytes;
  if (!ReadWholeFile(name, std::numeric_limits<size_t>::max() / 2, bytes, reason)) return false;
  Reader in{bytes};
  std::string_view line;
  size_t folder = 0;
  BookChangeMark& c = kept.change;
  if (!in.Line(line) || line != kHeading) {
    reason = "not a file of removed cards of this version";
    return false;
  }
  std::string newline;
  if (!in.Line(line) || !in.Numbers(line, "change", c.made.size, c.made.fingerprint, c.replaced.size, c.replaced.fingerprint) ||
      !in.Line(line) || !in.Numbers(line, "folder", folder) || !in.Bytes(folder, kept.folder) ||
      !in.Bytes(1, newline) || newline != "\n") {
    reason = "a damaged heading";
    return false;
  }
  while (!in.rest.empty()) {
    // Added before it is read, so the size of the list is the 1-based number of the card named in
    // the reason.
    RemovedCard& card = kept.cards.emplace_back();
    size_t file = 0, text = 0;
    // A name as the folder lists its cards: never one that leads out of the folder.
    if (!in.Line(line) || !in.Numbers(line, "card", file, text) || !in.Bytes(file, card.file) ||
        card.file.empty() || card.file[0] == '.' || card.file.find('/') != std::string::npos ||
        !in.Bytes(text, card.text) || !in.Bytes(1, newline) || newline != "\n") {
      reason = "card " + std::to_string(kept.cards.size()) + " is damaged";
      return false;
    }
  }
  return true;
}

// Must come before the change is committed, as in WriteBook, for the file to go in place with the
// book.
void KeepCardsWithChange(BookChange& change, const std::string& folder, std::vector<RemovedCard> cards) {
  if (cards.empty()) return;
  DosFile& f = BookChangeAlso(change, RemovedCardsFileName(change.out.replaces), RemovedCardsWorkFileName, 0);
  WriteRemovedCards(f, {MarkOfBookChange(change), folder, std::move(cards)});
}

void KeepCardsWithLastChange(const std::string& book, const std::string& folder, std::vector<RemovedCard> cards) {
  if (cards.empty()) return;
  const BookBackup b = FindBookBackup(book);
  if (b.found != BackupFound::There) return;
  const std::string name = RemovedCardsFileName(b.target);
  RemovedCards kept;
  std::string reason;
  // A file damaged or of another change holds nothing this one's undo puts back.
  if (!ReadRemovedCards(name, kept, reason) || kept.folder != folder ||
      StandingOf(b, kept.change) != ChangeStanding::InPlace) {
    // A missing file reads as an empty list with an empty folder name, so the first cards kept for
    // a named folder start here too.
    kept.cards.clear();
    kept.change = MarkOfLastChange(b);
    kept.folder = folder;
  }
  // A card kept twice (a sync cut short, run again) is kept as it was last.
  std::erase_if(kept.cards, [&cards](const RemovedCard& earlier) {
    return std::any_of(cards.begin(), cards.end(), [&earlier](const RemovedCard& c) { return c.file == earlier.file; });
  });
  // Moved only now, since the erase above still compares the names in cards.
  for (RemovedCard& card : cards) kept.cards.push_back(std::move(card));
  DosFile f;
  TextCreateReplacing(f, name, RemovedCardsWorkFileName);
  WriteRemovedCards(f, kept);
  FileClose(f);
}

ChangeStanding FindRemovedCards(const BookBackup& b, RemovedCards& kept) {
  const std::string name = RemovedCardsFileName(b.target);
  std::string reason;
  if (!ReadRemovedCards(name, kept, reason)) RunTimeError(kDosReadError, "read " + PrintableText(name) + " (" + reason + ")");
  // Without cards there is nothing to undo, and after a missing file the mark is only a default
  // one, so StandingOf is not asked.
  return kept.cards.empty() ? ChangeStanding::Other : StandingOf(b, kept.change);
}

RemovedCardsMove PlanRemovedCardsMove(const std::string& book, RemovedCards kept, bool back) {
  RemovedCardsMove move;
  move.back = back;
  move.folder = StateFolderPath(kept.folder, book);
  move.named = kept.folder;
  // No path for the folder means an empty plan, and MoveRemovedCards then does nothing.
  if (move.folder.empty()) return move;
  std::string text, reason;
  for (RemovedCard& card : kept.cards) {
    const std::string path = move.folder + "/" + card.file;
    CardFileStamp stamp;
    const bool there = FileNameTaken(path);
    // The kept text's length is limit enough for the read, as a longer file could not be equal. A
    // card that cannot be read counts as not the same.
    const bool same = there && ReadCardFile(path, card.text.size(), text, stamp, reason) && text == card.text;
    // Going back, a free name or an equal card stays in the plan and a different card is passed
    // over. Taking out, only an equal card stays.
    if (back ? there && !same : !same) continue;
    move.cards.push_back({std::move(card), stamp, back && same});
  }
  return move;
}

void MoveRemovedCards(const RemovedCardsMove& move) {
  const CardFileStamp free_name;  // of size -1: only where no entry has the name
  std::string reason;
  for (const RemovedCardMove& m : move.cards) {
    // Set in a plan for putting back when the card already stands there unaltered. A plan made
    // again after a stop halfway thus skips the cards that were already written.
    if (m.there) continue;
    const std::string path = move.folder + "/" + m.card.file;
    // Filled in when the name was taken or the card altered after the plan was made. That is not a
    // failure, so the loop goes on with the next card.
    CardFileStamp stamp;
    bool changed = false;
    if (move.back) {
      if (!WriteCardFile(path, kCardWorkSuffix, m.card.text, stamp, reason, &free_name, &changed))
        RunTimeError(kDosWriteError, "write " + PrintableText(path) + " (" + reason + ")");
    } else if (!RemoveCardFile(path, reason, &m.stamp, &changed)) {
      RunTimeError(kDosWriteError, "erase " + PrintableText(path) + " (" + reason + ")");
    }
  }
}

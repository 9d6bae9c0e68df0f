#include "interchange/cards_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "db/book_fingerprint.h"
#include "db/contact_record.h"
#include "db/own_files.h"
#include "platform/file_replacement.h"
#include "platform/run_time_error.h"

namespace {

constexpr char kMagic[8] = {'Q', 'V', 'L', 'C', 'A', 'R', 'D', '1'};
constexpr size_t kEntrySize = 32;
constexpr size_t kTrailerSize = 64;
constexpr char kPlanMagic[8] = {'Q', 'V', 'L', 'P', 'L', 'A', 'N', '1'};
constexpr size_t kPlanSize = 20;
constexpr size_t kPlanFooterSize = 16;
// Cards read one after another in the file's order are read this much at a time.
constexpr size_t kWindow = 64 * 1024;

struct Trailer {
  uint64_t new_fingerprint = 0, new_size = 0, old_fingerprint = 0, old_size = 0;
  uint64_t entries_at = 0, new_count = 0, old_count = 0;
  bool old_whole = false;  // the previous slot lists its cards whole, not as a difference
};
// Set in the previous slot's count where it is whole.
constexpr uint64_t kWholeSlot = uint64_t{1} << 63;

void Put64(std::string& out, uint64_t v) {
  char bytes[8];
  std::memcpy(bytes, &v, 8);
  out.append(bytes, 8);
}

uint64_t Get64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void PutEntry(std::string& out, const CardEntry& e) {
  Put64(out, e.record_no);
  Put64(out, e.offset);
  Put64(out, e.length);
  Put64(out, e.fields_hash);
}

void PutPlan(std::string& out, const BookFieldsPlan& plan) {
  for (const uint32_t v : {plan.uid_begin, plan.uid_end, plan.book_at, plan.tail_at, plan.flags}) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
  }
}

BookFieldsPlan GetPlan(const char* p) {
  uint32_t v[5];
  std::memcpy(v, p, sizeof v);
  return {v[0], v[1], v[2], v[3], v[4]};
}

bool ByNumber(const CardEntry& a, const CardEntry& b) { return a.record_no < b.record_no; }

// Exactly size bytes at offset.
template <class Bytes>
void ReadAt(DosFile& f, uint64_t offset, size_t size, Bytes& out) {
  out.resize(size);
  FileReadAt(f, static_cast<int64_t>(offset), out.data(), size);
}

std::string_view View(const std::vector<char, UnclearedAllocator<char>>& bytes, uint64_t at, uint64_t length) {
  return std::string_view(bytes.data() + at, static_cast<size_t>(length));
}

bool ReadEntries(DosFile& f, uint64_t at, uint64_t count, uint64_t texts_end, bool previous,
                 std::vector<CardEntry>& out, std::string& reason) {
  std::string bytes;
  ReadAt(f, at, static_cast<size_t>(count * kEntrySize), bytes);
  out.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < out.size(); ++i) {
    const char* p = bytes.data() + i * kEntrySize;
    CardEntry& e = out[i];
    e = {Get64(p), Get64(p + 8), Get64(p + 16), Get64(p + 24), {}};
    const bool none = previous && e.length == kNoCard;
    if (!none && (e.offset > texts_end || e.length > texts_end - e.offset)) {
      reason = "a card lies outside the file";
      return false;
    }
    if (i > 0 && out[i - 1].record_no >= e.record_no) {
      reason = "the cards are out of order";
      return false;
    }
  }
  return true;
}

// The entries of the previous slot's book: the new slot's, with the previous slot's in place
// of theirs, less those it had no card for.
std::vector<CardEntry> PreviousSlot(const std::vector<CardEntry>& current, const std::vector<CardEntry>& previous) {
  std::vector<CardEntry> out;
  out.reserve(current.size() + previous.size());
  size_t p = 0;
  for (const CardEntry& e : current) {
    for (; p < previous.size() && previous[p].record_no < e.record_no; ++p)
      if (previous[p].length != kNoCard) out.push_back(previous[p]);
    if (p < previous.size() && previous[p].record_no == e.record_no) {
      if (previous[p].length != kNoCard) out.push_back(previous[p]);
      ++p;
      continue;
    }
    out.push_back(e);
  }
  for (; p < previous.size(); ++p)
    if (previous[p].length != kNoCard) out.push_back(previous[p]);
  return out;
}

// The plans of the entries of both slots, where the file gives them just before its entries.
bool ReadPlans(DosFile& f, const Trailer& t, std::vector<CardEntry>& current, std::vector<CardEntry>& previous) {
  const uint64_t count = t.new_count + t.old_count;
  if (t.entries_at < kPlanFooterSize || (t.entries_at - kPlanFooterSize) / kPlanSize < count) return false;
  std::string bytes;
  ReadAt(f, t.entries_at - kPlanFooterSize, kPlanFooterSize, bytes);
  if (std::memcmp(bytes.data(), kPlanMagic, 8) != 0 || Get64(bytes.data() + 8) != count) return false;
  ReadAt(f, t.entries_at - kPlanFooterSize - count * kPlanSize, static_cast<size_t>(count * kPlanSize), bytes);
  const char* p = bytes.data();
  for (std::vector<CardEntry>* entries : {&current, &previous})
    for (CardEntry& e : *entries) {
      e.plan = GetPlan(p);
      p += kPlanSize;
    }
  return true;
}

bool ReadTrailer(DosFile& f, Trailer& t, std::string& reason) {
  const uint64_t size = static_cast<uint64_t>(f.size_bytes);
  if (size < kTrailerSize) {
    reason = "too short for a cards file";
    return false;
  }
  std::string bytes;
  ReadAt(f, size - kTrailerSize, kTrailerSize, bytes);
  const char* p = bytes.data();
  if (std::memcmp(p, kMagic, 8) != 0) {
    reason = "not a cards file of this version";
    return false;
  }
  t = {Get64(p + 8), Get64(p + 16), Get64(p + 24), Get64(p + 32), Get64(p + 40), Get64(p + 48), Get64(p + 56)};
  t.old_whole = (t.old_count & kWholeSlot) != 0;
  t.old_count &= ~kWholeSlot;
  const uint64_t entries = size - kTrailerSize;
  if (t.entries_at > entries || t.new_count > entries / kEntrySize || t.old_count > entries / kEntrySize ||
      t.entries_at + (t.new_count + t.old_count) * kEntrySize != entries) {
    reason = "a damaged table of cards";
    return false;
  }
  return true;
}

int64_t SizeOfBook(const std::string& book) {
  if (!FileNameTaken(book)) return 0;
  DosFile f;
  FileOpenRead(f, book, 1);
  const int64_t size = f.size_bytes;
  FileClose(f);
  return size;
}

// Opens the cards file name for book, of size bytes and, where the caller has it, of that
// fingerprint; else the book is hashed only where the choice of slot hangs on it, and asked
// whether it fits them only where that matters (CardsFitBook).
bool OpenCards(const std::string& name, const std::string& book, const uint64_t* fingerprint, uint64_t size,
               BookCards& cards, std::string& reason, Trailer* trailer = nullptr) {
  CloseBookCards(cards);
  cards = BookCards();
  if (!FileNameTaken(name)) return true;
  FileOpenRead(cards.file, name, 1);
  Trailer t;
  std::vector<CardEntry> previous;
  const bool ok =
      ReadTrailer(cards.file, t, reason) &&
      ReadEntries(cards.file, t.entries_at, t.new_count, t.entries_at, false, cards.entries, reason) &&
      ReadEntries(cards.file, t.entries_at + t.new_count * kEntrySize, t.old_count, t.entries_at, !t.old_whole,
                  previous, reason);
  if (!ok) {
    reason = name + ": " + reason;
    CloseBookCards(cards);
    cards.entries.clear();
    return false;
  }
  cards.texts_end = t.entries_at;
  if (trailer != nullptr) *trailer = t;
  cards.planned = ReadPlans(cards.file, t, cards.entries, previous);
  const bool may_be_new = size == t.new_size, may_be_old = size == t.old_size;
  const bool slots_differ = t.old_whole || t.old_count > 0;
  uint64_t known = 0;
  if (fingerprint != nullptr) known = *fingerprint;
  else if (may_be_old && slots_differ) known = FingerprintOfBook(book);
  if (fingerprint != nullptr || (may_be_old && slots_differ)) {
    if (may_be_old && known == t.old_fingerprint && !(may_be_new && known == t.new_fingerprint))
      cards.entries = t.old_whole ? std::move(previous) : PreviousSlot(cards.entries, previous);
    cards.fits = (may_be_new && known == t.new_fingerprint) || (may_be_old && known == t.old_fingerprint);
    return true;
  }
  // The two slots give the same cards, or the book can be only the new one's: the new slot.
  cards.fits = may_be_new || may_be_old ? -1 : 0;
  cards.book = book;
  cards.fingerprints[0] = may_be_new ? t.new_fingerprint : t.old_fingerprint;
  cards.fingerprints[1] = may_be_old ? t.old_fingerprint : t.new_fingerprint;
  return true;
}

// The counter value of a packed record number, or -1 for a number the counter never gives.
int32_t CounterValue(uint64_t record_no) {
  if (record_no >> 40 != 5) return -1;
  char text[5];
  for (int i = 0; i < 5; ++i) text[i] = static_cast<char>(record_no >> (8 * (4 - i)) & 0xFF);
  return RecordNumberValue(std::string_view(text, 5));
}

// Past this many cards a lookup by number goes through by_counter.
constexpr size_t kCountedLookups = 4096;

void IndexByCounter(BookCards& cards) {
  cards.by_counter.clear();
  if (cards.entries.size() < kCountedLookups) return;
  for (size_t i = 0; i < cards.entries.size(); ++i) {
    const int32_t value = CounterValue(cards.entries[i].record_no);
    if (value < 0) continue;
    if (static_cast<size_t>(value) >= cards.by_counter.size()) cards.by_counter.resize(static_cast<size_t>(value) + 1, -1);
    cards.by_counter[static_cast<size_t>(value)] = static_cast<int32_t>(i);
  }
}

}  // namespace

bool OpenBookCards(const std::string& book, BookCards& cards, std::string& reason) {
  if (!OpenCards(CardsFileName(book), book, nullptr, static_cast<uint64_t>(SizeOfBook(book)), cards, reason))
    return false;
  IndexByCounter(cards);
  return true;
}

bool CardsFitBook(BookCards& cards) {
  if (cards.fits < 0) {
    const uint64_t fingerprint = FingerprintOfBook(cards.book);
    cards.fits = fingerprint == cards.fingerprints[0] || fingerprint == cards.fingerprints[1];
  }
  return cards.fits == 1;
}

void CloseBookCards(BookCards& cards) {
  FileUnmap(cards.mapped, static_cast<size_t>(cards.mapped_size));
  cards.mapped = nullptr;
  cards.mapped_size = 0;
  if (cards.file.fd >= 0) FileClose(cards.file);
  cards.window.clear();
}

const CardEntry* FindCardEntry(const BookCards& cards, uint64_t record_no) {
  if (!cards.by_counter.empty()) {
    const int32_t value = CounterValue(record_no);
    if (value >= 0) {
      const int32_t at = static_cast<size_t>(value) < cards.by_counter.size() ? cards.by_counter[static_cast<size_t>(value)] : -1;
      return at < 0 ? nullptr : &cards.entries[static_cast<size_t>(at)];
    }
  }
  const auto at = std::lower_bound(cards.entries.begin(), cards.entries.end(), CardEntry{record_no, 0, 0, 0, {}}, ByNumber);
  return at != cards.entries.end() && at->record_no == record_no ? &*at : nullptr;
}

std::string_view CardText(BookCards& cards, const CardEntry& entry) {
  if (cards.mapped != nullptr) return std::string_view(cards.mapped + entry.offset, static_cast<size_t>(entry.length));
  const uint64_t window_end = cards.window_at + cards.window.size();
  if (entry.offset >= cards.window_at && entry.offset + entry.length <= window_end)
    return View(cards.window, entry.offset - cards.window_at, entry.length);
  // A card right after the last one read starts a run in the file's order, read a window at
  // a time; any other is read alone.
  const bool in_order = entry.offset == window_end && !cards.window.empty();
  const uint64_t texts_end = static_cast<uint64_t>(cards.file.size_bytes);
  const uint64_t length = in_order ? std::max<uint64_t>(entry.length, std::min<uint64_t>(kWindow, texts_end - entry.offset))
                                   : entry.length;
  ReadAt(cards.file, entry.offset, static_cast<size_t>(length), cards.window);
  cards.window_at = entry.offset;
  return View(cards.window, 0, entry.length);
}

void ReadCardTextsAhead(BookCards& cards, size_t most) {
  if (cards.file.fd < 0 || cards.texts_end > most || cards.entries.empty()) return;
  // Mapped, the texts cost neither a copy nor memory filled page by page.
  cards.mapped = FileMapForReading(cards.file, static_cast<size_t>(cards.texts_end));
  if (cards.mapped != nullptr) {
    cards.mapped_size = cards.texts_end;
    return;
  }
  ReadAt(cards.file, 0, static_cast<size_t>(cards.texts_end), cards.window);
  cards.window_at = 0;
}

void PrefetchCardText(const BookCards& cards, const CardEntry& entry) {
  if (cards.mapped == nullptr) return;
  const char* text = cards.mapped + entry.offset;
  for (uint64_t at = 0; at < entry.length; at += 64) __builtin_prefetch(text + at);
}

namespace {

std::string CardsWorkFileName(const std::string& file_name) { return file_name + "$"; }

// Copies the texts of the entries of lists from the file of from to out in the order they
// lie there, each text once where the lists share it, and points the entries at the copies.
void CopyTexts(BookCards& from, std::initializer_list<std::vector<CardEntry>*> lists, DosFile& out) {
  std::vector<CardEntry*> all;
  for (std::vector<CardEntry>* list : lists)
    for (CardEntry& e : *list) all.push_back(&e);
  std::sort(all.begin(), all.end(), [](const CardEntry* a, const CardEntry* b) {
    return a->offset != b->offset ? a->offset < b->offset : a->length < b->length;
  });
  std::string text;
  BookFieldsPlan plan;  // made as the cards go by, where the file gave none
  uint64_t last_offset = 0, last_length = kNoCard, copied_at = 0;
  for (CardEntry* e : all) {
    if (e->offset != last_offset || e->length != last_length) {
      last_offset = e->offset;
      last_length = e->length;
      ReadCardText(from, *e, text);
      if (!from.planned) plan = PlanOfBookFields(text);
      copied_at = static_cast<uint64_t>(out.size_bytes);
      TextWrite(out, text);
    }
    e->offset = copied_at;
    if (!from.planned) e->plan = plan;
  }
}

// The previous slot of a file whose new slot is slot, for a book whose cards are book: the
// entries that differ, and kNoCard for a card slot has and book had not, each given to put.
template <class Put>
void WalkSlotDifference(const std::vector<CardEntry>& slot, const std::vector<CardEntry>& book, Put put) {
  size_t b = 0;
  for (const CardEntry& e : slot) {
    for (; b < book.size() && book[b].record_no < e.record_no; ++b) put(book[b]);
    if (b < book.size() && book[b].record_no == e.record_no) {
      const CardEntry& was = book[b++];
      if (was.offset != e.offset || was.length != e.length || was.fields_hash != e.fields_hash) put(was);
    } else {
      put({e.record_no, 0, kNoCard, 0, {}});
    }
  }
  for (; b < book.size(); ++b) put(book[b]);
}

}  // namespace

void BeginCardsChange(const std::string& book, CardsChange& change) {
  change = CardsChange();
  change.book = book;
  const std::string name = CardsFileName(book);
  FileCheckReplaceable(name);  // before the work file, which would be left behind
  change.target = FileLinkTarget(name);
  TextCreateReplacing(change.out, name, CardsWorkFileName);
  FileWriteBehind(change.out);  // putting it in place flushes it
}

size_t AddChangedCard(CardsChange& change, std::string_view text, uint64_t fields_hash, uint64_t record_no,
                      const std::vector<PhysicalLineAt>* lines) {
  change.changes.push_back({record_no, static_cast<uint64_t>(change.out.size_bytes), text.size(), fields_hash,
                            PlanOfBookFields(text, lines)});
  TextWrite(change.out, text);
  return change.changes.size() - 1;
}

void DropCard(CardsChange& change, uint64_t record_no) { change.changes.push_back({record_no, 0, kNoCard, 0, {}}); }

void FinishCardsChange(CardsChange& change, uint64_t old_fingerprint, int64_t old_size, uint64_t new_fingerprint,
                       int64_t new_size, BookChange* book_change) {
  BookCards old;
  Trailer t;
  std::string reason;
  // A damaged cards file is not replaced by one that silently lacks its cards.
  if (!OpenCards(change.target, change.book, &old_fingerprint, static_cast<uint64_t>(old_size), old, reason, &t))
    RunTimeError(kDosReadError, "read " + reason);
  const bool had_file = old.file.fd >= 0;

  // What the change does to each number: the last word for a number counts.
  std::vector<CardEntry>& latest = change.changes;
  // An import into an empty book gives its cards in order already.
  if (!std::is_sorted(latest.begin(), latest.end(), ByNumber)) std::stable_sort(latest.begin(), latest.end(), ByNumber);
  size_t last = 0;
  for (size_t i = 0; i < latest.size(); ++i)
    if (i + 1 == latest.size() || latest[i + 1].record_no != latest[i].record_no) latest[last++] = latest[i];
  latest.resize(last);
  if (!had_file && std::none_of(latest.begin(), latest.end(), [](const CardEntry& e) { return e.length != kNoCard; })) {
    AbandonCardsChange(change);
    return;
  }

  // A change that leaves the book as it is (a sync that brings an e-mail and no field) replaces
  // the cards of its own generation only: the other, the cards of the book an undo puts back,
  // stays as it was.
  const bool same_book = new_fingerprint == old_fingerprint && new_size == old_size;
  const bool other_book = t.old_fingerprint != old_fingerprint || t.old_size != static_cast<uint64_t>(old_size);
  BookCards other;
  const bool keep_other = had_file && same_book && t.new_fingerprint == old_fingerprint &&
                          t.new_size == static_cast<uint64_t>(old_size) && other_book;
  if (keep_other && !OpenCards(change.target, change.book, &t.old_fingerprint, t.old_size, other, reason))
    RunTimeError(kDosReadError, "read " + reason);

  // Every card of the old book carries over (and of the other book where it stays), copied in
  // the order it lies in the old file.
  if (had_file) CopyTexts(old, {&old.entries, &other.entries}, change.out);
  CloseBookCards(old);
  CloseBookCards(other);
  // The new slot: the old cards the change leaves alone and the ones it writes. The previous
  // slot: the cards of the book before that differ from them, or, where that is longer, its
  // cards whole.
  std::vector<CardEntry> slot;
  slot.reserve(old.entries.size() + latest.size());
  size_t o = 0;
  for (const CardEntry& c : latest) {
    for (; o < old.entries.size() && old.entries[o].record_no < c.record_no; ++o) slot.push_back(old.entries[o]);
    if (o < old.entries.size() && old.entries[o].record_no == c.record_no) ++o;
    if (c.length != kNoCard) slot.push_back(c);
  }
  slot.insert(slot.end(), old.entries.begin() + static_cast<std::ptrdiff_t>(o), old.entries.end());
  latest = {};
  // The difference is counted first and made only where it is the shorter: an import of many
  // cards into a book of few holds no list of them that it would then drop.
  std::vector<CardEntry>& before = keep_other ? other.entries : old.entries;
  size_t differing = 0;
  WalkSlotDifference(slot, before, [&](const CardEntry&) { ++differing; });
  const bool whole = before.size() < differing;
  std::vector<CardEntry> previous;
  if (whole) {
    previous.swap(before);
  } else {
    previous.reserve(differing);
    WalkSlotDifference(slot, before, [&](const CardEntry& e) { previous.push_back(e); });
  }
  old.entries = {};
  other.entries = {};
  if (keep_other) {
    old_fingerprint = t.old_fingerprint;
    old_size = static_cast<int64_t>(t.old_size);
  }

  std::string tail;
  for (const std::vector<CardEntry>* entries : {&slot, &previous})
    for (const CardEntry& e : *entries) {
      PutPlan(tail, e.plan);
      if (tail.size() >= kWindow) {
        TextWrite(change.out, tail);
        tail.clear();
      }
    }
  tail.append(kPlanMagic, 8);
  Put64(tail, slot.size() + previous.size());
  TextWrite(change.out, tail);
  tail.clear();
  const uint64_t entries_at = static_cast<uint64_t>(change.out.size_bytes);
  for (const std::vector<CardEntry>* entries : {&slot, &previous})
    for (const CardEntry& e : *entries) {
      PutEntry(tail, e);
      if (tail.size() >= kWindow) {
        TextWrite(change.out, tail);
        tail.clear();
      }
    }
  tail.append(kMagic, 8);
  for (const uint64_t v : {new_fingerprint, static_cast<uint64_t>(new_size), old_fingerprint,
                           static_cast<uint64_t>(old_size), entries_at, uint64_t{slot.size()},
                           uint64_t{previous.size()} | (whole ? kWholeSlot : 0)})
    Put64(tail, v);
  TextWrite(change.out, tail);
  if (book_change != nullptr)
    BookChangeAlso(*book_change, std::exchange(change.out, DosFile()));
  else
    FilePutInPlace(change.out, "the contacts' cards");
}

void AbandonCardsChange(CardsChange& change) { FileAbandon(change.out); }

#include "interchange/import_book.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/csv_reader.h"
#include "interchange/import_cards.h"
#include "interchange/import_replace.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_reader.h"
#include "platform/dos_file.h"
#include "platform/memory_advice.h"
#include "platform/run_time_error.h"
#include "text/text_helpers.h"
#include "text/today.h"

namespace {

// The bytes a contact takes in files as phones, mail programs and export write them, about.
constexpr int64_t kTypicalVCard = 200;
constexpr int64_t kTypicalCsvRow = 100;
// The most records room is made for before the file is read: 64 MB.
constexpr int64_t kMostRecordsReserved = 100'000;
// How many records ahead a pass over the records asks for the memory it will touch.
constexpr size_t kPrefetchAhead = 16;

// A record's number packed, so that the numbers of a big import sort and compare without a
// text each. 0 for a number that is not kept: an empty one and the marker of the not-found
// record ("0").
uint64_t CarriedNumber(const ContactRecord& record) {
  const size_t length = ShortLength(record.RecordNo);
  if (length == 0 || (length == 1 && record.RecordNo.bytes[1] == '0')) return 0;
  return PackedRecordNumber(record.RecordNo);
}

// The text of a packed record number.
std::string NumberText(uint64_t packed) {
  const size_t length = static_cast<size_t>(packed >> 40);
  std::string text;
  for (size_t i = 1; i <= length; ++i) text += static_cast<char>(packed >> (8 * (5 - i)) & 0xFF);
  return text;
}

// What the import needs of each record, gathered in one pass over them: the records fill far
// more memory than the caches hold, and each pass over them waits on that memory again.
struct Gathered {
  std::vector<uint64_t> carried;  // each record's CarriedNumber
  // The order keys side by side in one text, and an entry a record to sort by.
  struct Entry {
    // The key's first sixteen bytes as two big-endian numbers, zeros after its end: they
    // order most pairs of keys without a look at the text.
    uint64_t head[2];
    uint32_t key_length;
    size_t key_at;
    size_t index;
  };
  std::string keys;
  std::vector<Entry> entries;
};

// Dates a record that carries no contact date with today's and gathers what the import needs
// of it; index is its place in the records, which it is gathered in the order of.
void DateAndGatherOne(ContactRecord& record, size_t index, const std::string& today, bool business,
                      Gathered& out) {
  if (ShortLength(record.ContactDate) == 0) SetShortText(record.ContactDate, today);
  out.carried.push_back(CarriedNumber(record));
  OrderKeyText key;
  SetOrderKey(record, business, key);
  Gathered::Entry e{{0, 0}, static_cast<uint32_t>(key.length), out.keys.size(), index};
  for (size_t k = 0; k < 16; ++k)
    e.head[k / 8] = e.head[k / 8] << 8 | (k < key.length ? static_cast<uint8_t>(key.bytes[k]) : 0);
  out.entries.push_back(e);
  out.keys.append(key.View());
}

// The same for every record, in a pass of its own.
void DateAndGather(std::vector<ContactRecord>& records, const std::string& today, Gathered& out) {
  const bool business = BusinessBookCurrent();
  out.carried.reserve(records.size());
  out.entries.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) DateAndGatherOne(records[i], i, today, business, out);
}

// Gives every record its number and answers the counter's value afterwards (-1 when it has
// not moved), for the caller to write once the book holds the records. The carried numbers are settled first: each that no
// book of the folder holds is kept, by the first contact carrying it. The others then take
// the counter's numbers in file order, passing over every number kept or held, so that no two
// records of the three books ever share one; past the last number the lowest free ones
// follow. False, nothing numbered, when the numbers run out.
bool NumberRecords(std::vector<ContactRecord>& records, const std::vector<uint64_t>& carried,
                   const std::string& book, int32_t& counter) {
  HeldRecordNumbers held = HeldRecordNumbers::InAllBooks(book);
  std::vector<bool> kept(records.size(), false);
  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const int32_t first = next;
  int32_t past_kept = next;
  for (size_t i = 0; i < records.size(); ++i) {
    if (carried[i] == 0) continue;
    const std::string number = NumberText(carried[i]);
    if (held.Holds(number)) continue;  // a second contact with it takes a new one
    held.Hold(number);
    kept[i] = true;
    if (const int32_t value = RecordNumberValue(number); value >= past_kept) past_kept = value + 1;
  }
  std::vector<int32_t> given(records.size(), 0);
  for (size_t i = 0; i < records.size(); ++i) {
    if (kept[i]) continue;
    const int32_t number = held.FreeFrom(next);
    if (number < 0) return false;
    held.HoldValue(number);
    given[i] = number;
    if (number >= next) next = number + 1;
  }
  // The records have long left the caches, and each number written waits for its memory: the
  // number a few records on is asked for meanwhile, so that the waits overlap.
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + kPrefetchAhead < records.size())
      __builtin_prefetch(records[i + kPrefetchAhead].RecordNo.bytes.data(), 1);
    if (!kept[i]) SetShortText(records[i].RecordNo, RecordNumberText(given[i]));
  }
  // The counter stands past every number given or kept.
  counter = std::max(next, past_kept);
  if (counter == first) counter = -1;
  return true;
}

// The records in book order, equal keys in file order: the merge then places each as an
// insertion of its own would.
std::vector<const ContactRecord*> InBookOrder(const std::vector<ContactRecord>& records, Gathered& gathered) {
  using Entry = Gathered::Entry;
  const std::string_view keys = gathered.keys;
  std::sort(gathered.entries.begin(), gathered.entries.end(), [keys](const Entry& a, const Entry& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const int order = keys.substr(a.key_at, a.key_length).compare(keys.substr(b.key_at, b.key_length));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<const ContactRecord*> in_order;
  in_order.reserve(records.size());
  for (const Entry& e : gathered.entries) in_order.push_back(&records[e.index]);
  return in_order;
}

// The losses of the contacts, a line each, before the import moves the records. Tabs and line
// breaks of a value are blanks, so each loss stays one line.
std::string LossReport(const std::vector<ContactRecord>& records, const ImportTally& tally, bool cards_kept) {
  std::string report, name;
  for (const ImportTally::Loss& loss : tally.losses) {
    const ContactRecord& r = records[loss.record];
    name.clear();
    if (ShortLength(r.First) + ShortLength(r.Last) > 0) {
      name = ShortText(r.First);
      if (!name.empty() && ShortLength(r.Last) > 0) name += ' ';
      name += ShortText(r.Last);
    } else {
      name = ShortText(r.Company);
    }
    AppendCp437AsUtf8(report, name);
    report += '\t';
    report += loss.what;
    // Where the cards are kept, nothing is lost: the record does not show it, its card keeps it.
    if (cards_kept) report += " (on the card only)";
    report += '\t';
    const size_t start = report.size();
    if (loss.cp437)
      AppendCp437AsUtf8(report, loss.value);
    else
      report += loss.value;
    for (size_t i = start; i < report.size(); ++i)
      if (report[i] == '\t' || report[i] == '\n' || report[i] == '\r') report[i] = ' ';
    report += '\n';
  }
  return report;
}

// The report without the lines of the contacts left out as the book's already: they add
// nothing, and lose nothing. taken: where they stood once those set aside were taken out.
void DropPresentFromReport(const ImportTally& tally, const std::vector<size_t>& set_aside,
                           const std::vector<std::pair<size_t, uint64_t>>& taken, std::string& report) {
  if (taken.empty() || report.empty()) return;
  std::string kept;
  size_t line_start = 0;
  for (const ImportTally::Loss& loss : tally.losses) {
    const size_t line_end = report.find('\n', line_start) + 1;
    // Where the contact stood once those set aside were taken out; one set aside is no
    // contact left out.
    const auto aside = std::lower_bound(set_aside.begin(), set_aside.end(), loss.record);
    const bool is_aside = aside != set_aside.end() && *aside == loss.record;
    const size_t at = loss.record - static_cast<size_t>(aside - set_aside.begin());
    const auto held = std::lower_bound(taken.begin(), taken.end(), std::make_pair(at, uint64_t{0}));
    if (is_aside || held == taken.end() || held->first != at) kept.append(report, line_start, line_end - line_start);
    line_start = line_end;
  }
  report = std::move(kept);
}

// Room for the records a file of this size usually holds, so that most imports never move
// them while the file is read; past that the records grow as they come. The room is kept
// modest: a file of a few big cards must not ask for memory a small machine lacks.
void ReserveRecords(std::vector<ContactRecord>& records, const LineInput& in, ContactFormat format) {
  if (in.file == nullptr || in.file->size_bytes <= 0) return;
  const int64_t typical = format == ContactFormat::Csv ? kTypicalCsvRow : kTypicalVCard;
  records.reserve(static_cast<size_t>(std::min(in.file->size_bytes / typical, kMostRecordsReserved)));
  // The readers fill that room record by record: in huge pages that costs a fault every
  // 2 MB rather than every 4 kB.
  AdviseHugePages(records.data(), records.capacity() * sizeof(ContactRecord));
}

}  // namespace

ContactFormat FormatOfFirstLine(LineInput& in) {
  std::string_view line;
  if (!PeekFirstLine(in, line)) return ContactFormat::VCard;
  const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
  return blank || SameText(line, "BEGIN:VCARD") ? ContactFormat::VCard : ContactFormat::Csv;
}

bool ImportContacts(LineInput& in, ContactFormat format, const std::string& book,
                    ImportSummary& summary, ReadError& error, const ImportOptions& options) {
  // A read-only book refuses before the record counter moves or a work file is written.
  FileCheckReplaceable(book);
  std::vector<ContactRecord> records;
  ReserveRecords(records, in, format);
  if (options.by_uid && format == ContactFormat::VCard) summary.tally.folder_id = StoredFolderId();
  summary.tally.keep_losses = options.report;
  // Where no record can replace a stored one (none names a record of this folder, or the book
  // is not there to hold one), nothing looks at a record between its reading and its dating:
  // each is dated and gathered as the reader completes it. Otherwise the stored records are
  // compared as the file gave them, and that waits until they have been set aside.
  const std::string today = TodayText();
  const bool business = BusinessBookCurrent();
  Gathered gathered;
  const bool gather_early = summary.tally.folder_id.empty() || !FileExists(book);
  // Into a book that holds records, each contact is noted to find those it holds already;
  // where the records are gathered early, as it is read (before it is dated).
  const bool look_for_present = options.skip_present && FileExists(book);
  PresentContacts present;
  if (gather_early) {
    gathered.carried.reserve(records.capacity());
    gathered.entries.reserve(records.capacity());
    if (look_for_present) present.hashes.reserve(records.capacity());
    summary.tally.on_record = [&](ContactRecord& record, size_t index) {
      if (look_for_present) present.Note(record);
      DateAndGatherOne(record, index, today, business, gathered);
    };
  }
  const bool keep_cards = options.keep_cards;
  summary.keeps_cards = keep_cards;
  ImportCards cards;
  if (keep_cards) BeginImportCards(book, summary.tally, cards, format == ContactFormat::Csv);
  const bool read = format == ContactFormat::Csv ? ReadCsvWith(in, records, summary.tally, error, options.csv)
                                                 : ReadVCards(in, records, summary.tally, error);
  summary.tally.on_record = nullptr;  // it points into this call
  summary.tally.on_card = nullptr;
  // A line cut to the cap is a fault at that line, before anything it caused further on.
  if (in.overlong_line != 0) error = {in.overlong_line, kOverlongLineReason};
  if (!read || in.overlong_line != 0) {
    if (keep_cards) AbandonImportCards(cards);
    return false;
  }
  // A file cut short (a download stopped) must not pass for a whole one.
  if (in.utf16_cut) {
    error = {in.line_number, kUtf16CutReason};
    if (keep_cards) AbandonImportCards(cards);
    return false;
  }
  if (options.report) summary.report = LossReport(records, summary.tally, keep_cards);
  if (keep_cards) NoteOwnNumbers(records, summary.tally, cards);
  Replacements replacing;
  SetAsideReplacements(records, summary.tally.own_uid_records, book, replacing);
  std::vector<std::pair<size_t, uint64_t>> present_held;  // the contacts left out, and where they are
  if (look_for_present) {
    // Records not noted as they were read are noted now, still undated.
    if (present.hashes.size() != records.size()) {
      present = PresentContacts();
      for (const ContactRecord& r : records) present.Note(r);
    }
    summary.present = DropPresent(records, present, book, keep_cards || options.report ? &present_held : nullptr);
    present = PresentContacts();
    if (options.report) DropPresentFromReport(summary.tally, replacing.set_aside, present_held, summary.report);
  }
  summary.imported = static_cast<int64_t>(records.size());
  summary.replaced = replacing.replaced;
  summary.unchanged = replacing.unchanged;
  if (records.empty() && replacing.records.empty()) {
    // The records are the book's already; their cards may not be.
    if (keep_cards) {
      NumberImportCards(records, replacing, present_held, cards);
      FinishImportCards(cards, nullptr);
      summary.cards_kept = cards.contacts_kept;
    }
    return true;
  }

  std::vector<const ContactRecord*> in_order;
  int32_t counter = 0;
  {
    // A record set aside or left out takes its gathered entry with it: the rest is gathered
    // anew.
    if (!gather_early || !replacing.records.empty() || gathered.entries.size() != records.size()) {
      gathered = Gathered();
      DateAndGather(records, today, gathered);
    }
    if (!NumberRecords(records, gathered.carried, book, counter)) {
      error = {0, kNoFreeNumberMessage};
      if (keep_cards) AbandonImportCards(cards);
      return false;
    }
    in_order = InBookOrder(records, gathered);
    gathered = Gathered();
  }
  // The cards join the book's change and go in place just before it: every state a stop leaves
  // has the book's own.
  if (keep_cards) {
    NumberImportCards(records, replacing, present_held, cards);
    summary.cards_kept = cards.contacts_kept;
  }
  const BookChangeJoin join = [&](BookChange& change, const BookPrints& prints) {
    FinishImportCards(cards, &change, &prints);
  };
  const BookChangeJoin* with_cards = keep_cards ? &join : nullptr;
  if (replacing.records.empty()) {
    InsertRecordsInto(book, in_order.data(), in_order.size(), nullptr, with_cards);
  } else {
    for (ContactRecord& r : replacing.records)
      if (ShortLength(r.ContactDate) == 0) SetShortText(r.ContactDate, today);
    in_order = MergeInBookOrder(in_order, replacing);
    // Only the first stored record of each number is replaced: a second one of a damaged book
    // stays.
    const std::vector<std::string>& numbers = replacing.numbers;
    std::vector<bool> dropped(numbers.size(), false);
    const std::function<bool(const ContactRecord&)> drop = [&](const ContactRecord& stored) {
      const auto at = std::lower_bound(numbers.begin(), numbers.end(), ShortText(stored.RecordNo));
      if (at == numbers.end() || *at != ShortText(stored.RecordNo) || dropped[at - numbers.begin()]) return false;
      dropped[at - numbers.begin()] = true;
      return true;
    };
    InsertRecordsInto(book, in_order.data(), in_order.size(), &drop, with_cards);
  }
  // The counter moves only with the book: a failed rewrite stops before this.
  // Its failure leaves the counter behind, which costs nothing: numbers are checked against
  // the books.
  NoteOnStop("the contacts are in " + book + ", only the record counter was not moved");
  if (counter >= 0) IniWriteInteger("nextnumber", counter, kIniFileName);
  NoteOnStop("");
  return true;
}

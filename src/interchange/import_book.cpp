#include "interchange/import_book.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "db/record_store.h"
#include "interchange/csv_reader.h"
#include "interchange/import_replace.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_reader.h"
#include "platform/dos_file.h"
#include "screen/console.h"

namespace {

// The bytes a contact takes in files as phones, mail programs and export write them, about.
constexpr int64_t kTypicalVCard = 200;
constexpr int64_t kTypicalCsvRow = 100;
// The most records room is made for before the file is read: 64 MB.
constexpr int64_t kMostRecordsReserved = 100'000;

// A record number as one integer, its length and bytes packed, so that the numbers of a big
// import sort and compare without a text each. 0 for a number that is not kept: an empty one
// and the marker of the not-found record ("0").
uint64_t CarriedNumber(const ContactRecord& record) {
  const size_t length = ShortLength(record.RecordNo);
  if (length == 0 || (length == 1 && record.RecordNo.bytes[1] == '0')) return 0;
  uint64_t packed = length;
  for (size_t i = 1; i <= 5; ++i) packed = packed << 8 | (i <= length ? record.RecordNo.bytes[i] : 0);
  return packed;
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

// Dates the records that carry no contact date with today's and gathers what the import needs.
void DateAndGather(std::vector<ContactRecord>& records, const std::string& today, Gathered& out) {
  const bool business = BusinessBookCurrent();
  out.carried.reserve(records.size());
  out.entries.reserve(records.size());
  OrderKeyText key;
  for (size_t i = 0; i < records.size(); ++i) {
    if (ShortLength(records[i].ContactDate) == 0) SetShortText(records[i].ContactDate, today);
    out.carried.push_back(CarriedNumber(records[i]));
    SetOrderKey(records[i], business, key);
    Gathered::Entry e{{0, 0}, static_cast<uint32_t>(key.length), out.keys.size(), i};
    for (size_t k = 0; k < 16; ++k)
      e.head[k / 8] = e.head[k / 8] << 8 | (k < key.length ? static_cast<uint8_t>(key.bytes[k]) : 0);
    out.entries.push_back(e);
    out.keys.append(key.View());
  }
}

// Gives every record its number. The carried numbers are settled first: each that the book
// does not hold is kept, by the first contact carrying it. The others then take the counter's
// numbers in file order, passing over every number kept or stored, so that no two records
// ever share one; the counter is left past all of them.
void NumberRecords(std::vector<ContactRecord>& records, const std::vector<uint64_t>& carried_by,
                   const std::string& book) {
  std::vector<uint64_t> carried;
  for (const uint64_t n : carried_by)
    if (n != 0) carried.push_back(n);
  std::sort(carried.begin(), carried.end());
  carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
  std::vector<bool> taken(carried.size(), false);
  auto find = [&](uint64_t n) -> int64_t {
    const auto at = std::lower_bound(carried.begin(), carried.end(), n);
    return n != 0 && at != carried.end() && *at == n ? at - carried.begin() : -1;
  };

  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const int32_t first = next;
  // The counter values from first on that a stored or kept number stands for: the counter
  // passes over them. The counter normally stands past the book, so this stays small.
  std::vector<int32_t> in_use;
  auto note_in_use = [&](uint64_t n) {
    if (const int32_t value = RecordNumberValue(NumberText(n)); value >= first) in_use.push_back(value);
  };
  ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
    const uint64_t n = CarriedNumber(r);
    if (const int64_t at = find(n); at >= 0) taken[at] = true;
    note_in_use(n);
  });
  std::vector<bool> kept(records.size(), false);
  for (size_t i = 0; i < records.size(); ++i)
    if (const int64_t at = find(carried_by[i]); at >= 0 && !taken[at]) {
      taken[at] = true;  // a second contact with it takes a new one
      kept[i] = true;
      note_in_use(carried_by[i]);
    }
  std::sort(in_use.begin(), in_use.end());
  in_use.erase(std::unique(in_use.begin(), in_use.end()), in_use.end());

  size_t passed = 0;  // in_use below next
  for (size_t i = 0; i < records.size(); ++i) {
    if (kept[i]) continue;
    for (; passed < in_use.size() && in_use[passed] <= next; ++passed)
      if (in_use[passed] == next && next < INT32_MAX) ++next;
    SetShortText(records[i].RecordNo, RecordNumberText(next));
    if (next < INT32_MAX) ++next;
  }
  if (!in_use.empty() && in_use.back() < INT32_MAX) next = std::max(next, in_use.back() + 1);
  if (next != first) IniWriteInteger("nextnumber", next, kIniFileName);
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
std::string LossReport(const std::vector<ContactRecord>& records, const ImportTally& tally) {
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

}  // namespace

bool ImportContacts(LineInput& in, ContactFormat format, const std::string& book,
                    ImportSummary& summary, ReadError& error, const ImportOptions& options) {
  // A read-only book refuses before the record counter moves or a work file is written.
  FileCheckReplaceable(book);
  std::vector<ContactRecord> records;
  // Room for the records a file of this size usually holds, so that most imports never move
  // them while the file is read; past that the records grow as they come. The room is kept
  // modest: a file of a few big cards must not ask for memory a small machine lacks.
  if (in.file != nullptr && in.file->size_bytes > 0) {
    const int64_t typical = format == ContactFormat::Csv ? kTypicalCsvRow : kTypicalVCard;
    records.reserve(static_cast<size_t>(std::min(in.file->size_bytes / typical, kMostRecordsReserved)));
  }
  if (options.by_uid && format == ContactFormat::VCard) summary.tally.folder_id = StoredFolderId();
  summary.tally.keep_losses = options.report;
  const bool read = format == ContactFormat::Csv ? ReadCsvWith(in, records, summary.tally, error, options.csv)
                                                 : ReadVCards(in, records, summary.tally, error);
  if (!read) return false;
  if (options.report) summary.report = LossReport(records, summary.tally);
  Replacements replacing;
  SetAsideReplacements(records, summary.tally.own_uid_records, book, replacing);
  summary.imported = static_cast<int64_t>(records.size());
  summary.replaced = replacing.replaced;
  summary.unchanged = replacing.unchanged;
  if (records.empty() && replacing.records.empty()) return true;

  std::vector<const ContactRecord*> in_order;
  {
    Gathered gathered;
    DateAndGather(records, TodayText(), gathered);
    NumberRecords(records, gathered.carried, book);
    in_order = InBookOrder(records, gathered);
  }
  if (replacing.records.empty()) {
    InsertRecordsInto(book, in_order.data(), in_order.size());
    return true;
  }
  const std::string today = TodayText();
  for (ContactRecord& r : replacing.records)
    if (ShortLength(r.ContactDate) == 0) SetShortText(r.ContactDate, today);
  in_order = MergeInBookOrder(in_order, replacing);
  // Only the first stored record of each number is replaced: a second one of a damaged book
  // stays.
  const std::vector<std::string>& numbers = replacing.numbers;
  std::vector<bool> dropped(numbers.size(), false);
  InsertRecordsInto(book, in_order.data(), in_order.size(), [&](const ContactRecord& stored) {
    const auto at = std::lower_bound(numbers.begin(), numbers.end(), ShortText(stored.RecordNo));
    if (at == numbers.end() || *at != ShortText(stored.RecordNo) || dropped[at - numbers.begin()]) return false;
    dropped[at - numbers.begin()] = true;
    return true;
  });
  return true;
}

#include "interchange/import_book.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "db/record_store.h"
#include "entry/record_entry.h"
#include "interchange/csv_reader.h"
#include "interchange/vcard_reader.h"
#include "platform/dos_file.h"

namespace {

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

// Gives every record its number: the carried one when it is free, else the counter's next.
void NumberRecords(std::vector<ContactRecord>& records, const std::vector<uint64_t>& carried_by,
                   const std::string& book) {
  // The carried numbers the book already holds, found in one pass over the book.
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
  if (!carried.empty())
    ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
      if (const int64_t at = find(CarriedNumber(r)); at >= 0) taken[at] = true;
    });

  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const int32_t first = next;
  int32_t past_carried = 0;  // the counter must end past every number kept
  for (size_t i = 0; i < records.size(); ++i) {
    if (const int64_t at = find(carried_by[i]); at >= 0 && !taken[at]) {
      taken[at] = true;  // a second contact with it takes a new one
      past_carried = std::max(past_carried, RecordNumberValue(NumberText(carried_by[i])) + 1);
      continue;
    }
    SetShortText(records[i].RecordNo, RecordNumberText(next));
    if (next < INT32_MAX) ++next;
  }
  next = std::max(next, past_carried);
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

}  // namespace

bool ImportContacts(LineInput& in, ContactFormat format, const std::string& book,
                    ImportSummary& summary, ReadError& error) {
  // A read-only book refuses before the record counter moves or a work file is written.
  FileCheckReplaceable(book);
  std::vector<ContactRecord> records;
  // Room for as many records as the file could hold, so they are never moved while it is
  // read; memory the records do not fill is never touched.
  if (in.file != nullptr && in.file->size_bytes > 0)
    records.reserve(static_cast<size_t>(std::min<int64_t>(in.file->size_bytes / 128, 1'000'000)));
  const bool read = format == ContactFormat::Csv ? ReadCsv(in, records, summary.tally, error)
                                                 : ReadVCards(in, records, summary.tally, error);
  if (!read) return false;
  summary.imported = static_cast<int64_t>(records.size());
  if (records.empty()) return true;

  std::vector<const ContactRecord*> in_order;
  {
    Gathered gathered;
    DateAndGather(records, TodayText(), gathered);
    NumberRecords(records, gathered.carried, book);
    in_order = InBookOrder(records, gathered);
  }
  InsertRecordsInto(book, in_order.data(), in_order.size());
  return true;
}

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

// Gives every record its number: the carried one when it is free, else the counter's next.
void NumberRecords(std::vector<ContactRecord>& records, const std::string& book) {
  // The carried numbers the book already holds, found in one pass over the book.
  std::vector<uint64_t> carried;
  for (const ContactRecord& r : records)
    if (const uint64_t n = CarriedNumber(r); n != 0) carried.push_back(n);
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
  for (ContactRecord& r : records) {
    if (const int64_t at = find(CarriedNumber(r)); at >= 0 && !taken[at]) {
      taken[at] = true;  // a second contact with it takes a new one
      past_carried = std::max(past_carried, RecordNumberValue(ShortText(r.RecordNo)) + 1);
      continue;
    }
    SetShortText(r.RecordNo, RecordNumberText(next));
    if (next < INT32_MAX) ++next;
  }
  next = std::max(next, past_carried);
  if (next != first) IniWriteInteger("nextnumber", next, kIniFileName);
}

// The records in book order, equal keys in file order: the merge then places each as an
// insertion of its own would. The keys are gathered side by side in one text first, so that
// sorting compares them without reaching into a record each time.
std::vector<const ContactRecord*> InBookOrder(const std::vector<ContactRecord>& records) {
  struct Entry {
    size_t key_at;
    size_t key_length;
    size_t index;
  };
  const bool business = BusinessBookCurrent();
  std::string keys;
  std::vector<Entry> entries;
  entries.reserve(records.size());
  OrderKeyText key;
  for (size_t i = 0; i < records.size(); ++i) {
    SetOrderKey(records[i], business, key);
    entries.push_back({keys.size(), key.length, i});
    keys.append(key.View());
  }
  const auto key_of = [&keys](const Entry& e) { return std::string_view(keys).substr(e.key_at, e.key_length); };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    const int order = key_of(a).compare(key_of(b));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<const ContactRecord*> in_order;
  in_order.reserve(records.size());
  for (const Entry& e : entries) in_order.push_back(&records[e.index]);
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

  NumberRecords(records, book);
  const std::string today = TodayText();
  for (ContactRecord& r : records)
    if (ShortLength(r.ContactDate) == 0) SetShortText(r.ContactDate, today);
  const std::vector<const ContactRecord*> in_order = InBookOrder(records);
  InsertRecordsInto(book, in_order.data(), in_order.size());
  return true;
}

#include "interchange/import_book.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "config/ini_file.h"
#include "db/record_store.h"
#include "entry/record_entry.h"
#include "interchange/csv_reader.h"
#include "interchange/vcard_reader.h"

namespace {

// The number a contact carries, where it could be kept: the marker of the not-found record
// ("0") and an empty number never are.
std::string CarriedNumber(const ContactRecord& record) {
  std::string number = ShortText(record.RecordNo);
  return number == "0" ? "" : number;
}

// Gives every record its number: the carried one when it is free, else the counter's next.
void NumberRecords(std::vector<ContactRecord>& records, const std::string& book) {
  // The carried numbers the book already holds, found in one pass over the book.
  std::vector<std::string> carried;
  for (const ContactRecord& r : records)
    if (std::string n = CarriedNumber(r); !n.empty()) carried.push_back(n);
  std::sort(carried.begin(), carried.end());
  carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
  std::vector<bool> taken(carried.size(), false);
  if (!carried.empty())
    ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
      const std::string n = ShortText(r.RecordNo);
      const auto at = std::lower_bound(carried.begin(), carried.end(), n);
      if (at != carried.end() && *at == n) taken[at - carried.begin()] = true;
    });

  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const int32_t first = next;
  int32_t past_carried = 0;  // the counter must end past every number kept
  for (ContactRecord& r : records) {
    const std::string n = CarriedNumber(r);
    const auto at = std::lower_bound(carried.begin(), carried.end(), n);
    if (!n.empty() && at != carried.end() && *at == n && !taken[at - carried.begin()]) {
      taken[at - carried.begin()] = true;  // a second contact with it takes a new one
      past_carried = std::max(past_carried, RecordNumberValue(n) + 1);
      continue;
    }
    SetShortText(r.RecordNo, RecordNumberText(next));
    if (next < INT32_MAX) ++next;
  }
  next = std::max(next, past_carried);
  if (next != first) IniWriteInteger("nextnumber", next, kIniFileName);
}

}  // namespace

bool ImportContacts(LineInput& in, ContactFormat format, const std::string& book,
                    ImportSummary& summary, ReadError& error) {
  std::vector<ContactRecord> records;
  const bool read = format == ContactFormat::Csv ? ReadCsv(in, records, summary.tally, error)
                                                 : ReadVCards(in, records, summary.tally, error);
  if (!read) return false;
  summary.imported = static_cast<int64_t>(records.size());
  if (records.empty()) return true;

  NumberRecords(records, book);
  const std::string today = TodayText();
  for (ContactRecord& r : records)
    if (ShortLength(r.ContactDate) == 0) SetShortText(r.ContactDate, today);

  // In book order among themselves, equal keys in file order: the merge then places each as
  // an insertion of its own would.
  std::vector<std::string> keys;
  keys.reserve(records.size());
  for (const ContactRecord& r : records) keys.push_back(OrderKey(r));
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  keys = {};
  // Put the records in that order where they stand, one cycle of the permutation at a time,
  // so the import never holds its records twice.
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    const ContactRecord held = records[start];
    size_t at = start;
    while (order[at] != start) {
      records[at] = records[order[at]];
      const size_t from = order[at];
      order[at] = at;
      at = from;
    }
    records[at] = held;
    order[at] = at;
  }
  InsertRecordsInto(book, records.data(), records.size());
  return true;
}

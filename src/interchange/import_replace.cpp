#include "interchange/import_replace.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "config/ini_file.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/contact_fields.h"

namespace {

const ContactField& kRecordNoField = *ContactFieldNamed("RecordNo");
const ContactField& kContactDateField = *ContactFieldNamed("ContactDate");

// Whether two records hold the same texts, the number and the contact date compared or not.
bool SameFields(const ContactRecord& a, const ContactRecord& b, bool number = true, bool date = true) {
  for (const ContactField& field : kContactFields) {
    if ((!number && &field == &kRecordNoField) || (!date && &field == &kContactDateField)) continue;
    if (FieldValue(a, field) != FieldValue(b, field)) return false;
  }
  return true;
}

// Where the hashed fields lie: every field but the number and the contact date.
struct HashedField {
  size_t offset, capacity;
};
const std::vector<HashedField> kHashedFields = [] {
  std::vector<HashedField> fields;
  for (const ContactField& field : kContactFields)
    if (&field != &kRecordNoField && &field != &kContactDateField) fields.push_back({field.offset, field.capacity});
  return fields;
}();

uint64_t Word(const uint8_t* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A hash of the hashed fields' texts (each its length byte and characters; what lies past the
// length is not the field's), eight bytes at a time in two interleaved chains: it is taken
// of every contact imported and every record of the book.
uint64_t ContactHash(const ContactRecord& record) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  // A copy with a word's room after the last field, so that every field is read in words.
  uint8_t bytes[kContactRecordSize + 8];
  std::memcpy(bytes, &record, kContactRecordSize);
  std::memset(bytes + kContactRecordSize, 0, 8);
  uint64_t a = 0x243F6A8885A308D3u, b = 0x13198A2E03707344u;
  for (const HashedField& field : kHashedFields) {
    const uint8_t* at = bytes + field.offset;
    const size_t size = 1 + std::min<size_t>(at[0], field.capacity);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      a = (a ^ Word(at + i)) * kMultiplier;
      std::swap(a, b);
    }
    if (i < size) {
      a = (a ^ (Word(at + i) & ((uint64_t{1} << 8 * (size - i)) - 1))) * kMultiplier;
      std::swap(a, b);
    }
  }
  uint64_t hash = a ^ (b << 31 | b >> 33);
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDu;
  return hash ^ hash >> 29;
}

}  // namespace

void SetAsideReplacements(std::vector<ContactRecord>& records, const std::vector<size_t>& own_uid_records,
                          const std::string& book, Replacements& out) {
  // A re-import into a book that is not there (or a first import of cards exported from
  // another book of this folder into a new one) has nothing to replace.
  if (own_uid_records.empty() || !FileExists(book)) return;
  // The numbers packed into integers, sorted, each with the first contact that carries it:
  // a big re-import looks up every stored record among them.
  std::vector<std::pair<uint64_t, size_t>> by_number;
  by_number.reserve(own_uid_records.size());
  for (const size_t i : own_uid_records) by_number.emplace_back(PackedRecordNumber(records[i].RecordNo), i);
  std::stable_sort(by_number.begin(), by_number.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  by_number.erase(std::unique(by_number.begin(), by_number.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  by_number.end());

  enum : uint8_t { kAdd, kReplace, kUnchanged };
  std::vector<uint8_t> fate(records.size(), kAdd);
  ScanBook(book, [&](const ContactRecord& stored, int64_t, int64_t) {
    const uint64_t n = PackedRecordNumber(stored.RecordNo);
    const auto at = std::lower_bound(by_number.begin(), by_number.end(), std::make_pair(n, size_t{0}),
                                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (at == by_number.end() || at->first != n || fate[at->second] != kAdd) return;
    // A book holding one number twice is the book's own fault: the first stored one is the pair.
    fate[at->second] = SameFields(records[at->second], stored) ? kUnchanged : kReplace;
    if (fate[at->second] == kReplace) out.numbers.push_back(ShortText(stored.RecordNo));
  });
  std::sort(out.numbers.begin(), out.numbers.end());

  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (fate[i] != kAdd) out.set_aside.push_back(i);
    if (fate[i] == kReplace) {
      out.records.push_back(records[i]);
      ++out.replaced;
    } else if (fate[i] == kUnchanged) {
      ++out.unchanged;
    } else {
      if (kept != i) records[kept] = records[i];
      ++kept;
    }
  }
  records.resize(kept);
}

std::vector<const ContactRecord*> MergeInBookOrder(const std::vector<const ContactRecord*>& added,
                                                   const Replacements& replacing) {
  const bool business = BusinessBookCurrent();
  // The replacements are few beside a whole import: their keys are made as they are compared.
  std::vector<const ContactRecord*> coming;
  for (const ContactRecord& r : replacing.records) coming.push_back(&r);
  const auto before = [business](const ContactRecord* a, const ContactRecord* b) {
    OrderKeyText ka, kb;
    SetOrderKey(*a, business, ka);
    SetOrderKey(*b, business, kb);
    return ka.View() < kb.View();
  };
  std::stable_sort(coming.begin(), coming.end(), before);
  std::vector<const ContactRecord*> merged;
  merged.reserve(added.size() + coming.size());
  std::merge(added.begin(), added.end(), coming.begin(), coming.end(), std::back_inserter(merged), before);
  return merged;
}

void PresentContacts::Note(const ContactRecord& record) {
  hashes.push_back(ContactHash(record));
  undated.push_back(ShortLength(record.ContactDate) == 0);
}

int64_t DropPresent(std::vector<ContactRecord>& records, const PresentContacts& present, const std::string& book,
                    std::vector<std::pair<size_t, uint64_t>>* taken) {
  if (records.empty() || !FileExists(book)) return 0;
  std::vector<std::pair<uint64_t, size_t>> by_hash;
  by_hash.reserve(records.size());
  for (size_t i = 0; i < records.size(); ++i) by_hash.emplace_back(present.hashes[i], i);
  std::sort(by_hash.begin(), by_hash.end());
  // A bit for each hash's top bits, eight bits a contact: most records of a book that holds
  // few of the contacts are passed over there, without a search among the hashes.
  const int filter_bits = std::max(12, static_cast<int>(std::bit_width(records.size() * 8 - 1)));
  std::vector<uint64_t> filter(size_t{1} << (filter_bits - 6), 0);
  const auto filter_at = [filter_bits](uint64_t hash) { return hash >> (64 - filter_bits); };
  for (const uint64_t hash : present.hashes) filter[filter_at(hash) >> 6] |= uint64_t{1} << (filter_at(hash) & 63);
  std::vector<bool> there(records.size(), false);
  int64_t found = 0;
  ScanBook(book, [&](const ContactRecord& stored, int64_t, int64_t) {
    const uint64_t hash = ContactHash(stored);
    if ((filter[filter_at(hash) >> 6] >> (filter_at(hash) & 63) & 1) == 0) return;
    for (auto at = std::lower_bound(by_hash.begin(), by_hash.end(), std::make_pair(hash, size_t{0}));
         at != by_hash.end() && at->first == hash; ++at) {
      const size_t i = at->second;
      if (!there[i] && SameFields(records[i], stored, false, !present.undated[i])) {
        there[i] = true;
        ++found;
        if (taken != nullptr) taken->emplace_back(i, PackedRecordNumber(stored.RecordNo));
      }
    }
  });
  if (found == 0) return 0;
  if (taken != nullptr) std::sort(taken->begin(), taken->end());
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (there[i]) continue;
    if (kept != i) records[kept] = records[i];
    ++kept;
  }
  records.resize(kept);
  return found;
}

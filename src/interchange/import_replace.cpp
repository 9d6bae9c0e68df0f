#include "interchange/import_replace.h"

#include <algorithm>
#include <utility>

#include "config/ini_file.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/contact_fields.h"

namespace {

bool SameFields(const ContactRecord& a, const ContactRecord& b) {
  for (const ContactField& field : kContactFields)
    if (FieldValue(a, field) != FieldValue(b, field)) return false;
  return true;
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

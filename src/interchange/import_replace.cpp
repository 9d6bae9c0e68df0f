#include "interchange/import_replace.h"

#include <algorithm>
#include <unordered_map>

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
  if (own_uid_records.empty()) return;
  std::unordered_map<std::string, size_t> by_number;  // the first contact for each number
  for (const size_t i : own_uid_records) by_number.emplace(ShortText(records[i].RecordNo), i);

  enum : uint8_t { kAdd, kReplace, kUnchanged };
  std::vector<uint8_t> fate(records.size(), kAdd);
  ScanBook(book, [&](const ContactRecord& stored, int64_t, int64_t) {
    const auto at = by_number.find(ShortText(stored.RecordNo));
    if (at == by_number.end()) return;
    // A book holding one number twice is the book's own fault: the first stored one is the pair.
    fate[at->second] = SameFields(records[at->second], stored) ? kUnchanged : kReplace;
    if (fate[at->second] == kReplace) out.numbers.push_back(at->first);
    by_number.erase(at);
  });
  std::sort(out.numbers.begin(), out.numbers.end());

  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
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

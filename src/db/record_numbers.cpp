#include "db/record_numbers.h"

#include <utility>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/contact_record.h"
#include "db/record_store.h"
#include "platform/dos_file.h"

namespace {

// The last number the five-character field can carry.
const int32_t kLastNumber = RecordNumberValue("Z9999");
// NextRecordNumber moved the counter, so ReturnRecordNumber has a step to undo.
bool counter_moved = false;

}  // namespace

HeldRecordNumbers HeldRecordNumbers::InAllBooks(const std::string& extra_book) {
  HeldRecordNumbers held;
  held.counter_held_.assign(static_cast<size_t>(kLastNumber) + 1, false);
  for (const std::string& book : FolderBookFiles(extra_book)) {
    ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
      held.Hold({reinterpret_cast<const char*>(r.RecordNo.bytes.data() + 1), ShortLength(r.RecordNo)});
    });
  }
  return held;
}

bool HeldRecordNumbers::Holds(std::string_view number) const {
  const int32_t value = RecordNumberValue(number);
  if (value >= 0 && static_cast<size_t>(value) < counter_held_.size()) return counter_held_[value];
  return other_held_.count(std::string(number)) != 0;
}

void HeldRecordNumbers::Hold(std::string_view number) {
  // Empty and "0" (the not-found record's marker) are no numbers of their own.
  if (number.empty() || number == "0") return;
  const int32_t value = RecordNumberValue(number);
  if (value >= 0 && static_cast<size_t>(value) < counter_held_.size()) counter_held_[value] = true;
  else other_held_.emplace(number);
}

int32_t HeldRecordNumbers::FreeFrom(int32_t next) const {
  const int32_t last = static_cast<int32_t>(counter_held_.size()) - 1;
  for (int32_t n = next < 1 ? 1 : next; n <= last; ++n)
    if (!counter_held_[n]) return n;
  // Past the last number: the lowest one free. Numbers are only ever taken, so none below the
  // one found last can have come free meanwhile.
  for (int32_t n = lowest_free_hint_; n <= last; ++n)
    if (!counter_held_[n]) return lowest_free_hint_ = n;
  lowest_free_hint_ = last + 1;
  return -1;
}

std::string NextRecordNumber() {
  counter_moved = false;
  int32_t next = IniReadInteger("nextnumber", kIniFileName);
  if (next == -1) next = 1;
  const int32_t number = HeldRecordNumbers::InAllBooks().FreeFrom(next);
  if (number < 0) return "";
  // A number found below the counter (once it has passed the last number) leaves it there.
  if (number >= next) {
    IniWriteInteger("nextnumber", number + 1, kIniFileName);
    counter_moved = true;
  }
  return RecordNumberText(number);
}

void ReturnRecordNumber() {
  if (!std::exchange(counter_moved, false)) return;
  const int32_t next = IniReadInteger("nextnumber", kIniFileName);
  // Without a counter, or at its start, nothing was taken that could be given back.
  if (next > 1) IniWriteInteger("nextnumber", next - 1, kIniFileName);
}

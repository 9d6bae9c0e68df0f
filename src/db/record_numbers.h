#pragma once
// Which record numbers the folder's books hold, so that no two contacts of the three books
// ever share one: the numbers New, an import and a sync give all come from here.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/contact_record.h"

// A record number as one integer, its length and bytes packed, so that many numbers sort and
// compare without a text each. Numbers of up to five characters each give their own integer;
// only the empty one gives one below 1 << 40.
inline uint64_t PackedRecordNumber(std::string_view number) {
  uint64_t packed = number.size();
  for (size_t i = 0; i < 5; ++i) packed = packed << 8 | (i < number.size() ? static_cast<uint8_t>(number[i]) : 0);
  return packed;
}
inline uint64_t PackedRecordNumber(const ShortString<5>& number) {
  return PackedRecordNumber(std::string_view(reinterpret_cast<const char*>(number.bytes.data() + 1), ShortLength(number)));
}

class HeldRecordNumbers {
 public:
  // Every number held by the books qvlfile, businessfile, miscfile and currentfile name, and
  // by extra_book when it is another.
  static HeldRecordNumbers InAllBooks(const std::string& extra_book = "");

  bool Holds(std::string_view number) const;
  void Hold(std::string_view number);
  // Hold of the text of a counter value FreeFrom gave, without making the text.
  void HoldValue(int32_t value) { counter_held_[static_cast<size_t>(value)] = true; }

  // The counter value to give when the counter stands at next: the first not held from next
  // on; when the counter has passed the last number (or every number after it is held), the
  // lowest number free. -1 when none is free.
  int32_t FreeFrom(int32_t next) const;

 private:
  std::vector<bool> counter_held_;               // by counter value, from 0
  std::unordered_set<std::string> other_held_;  // texts the counter never gives
  mutable int32_t lowest_free_hint_ = 1;         // no value below it is free
};

// Takes the next number from the counter nextnumber of qvl.ini that no book holds, and moves
// the counter past it. 1 to 99999 give five digits with leading zeros; 100000 to 359999 go on
// as a capital letter and four digits (A0000 to Z9999), so every text fits the
// five-character field. Once the counter has passed Z9999 the lowest free number is given and
// the counter stays. The empty text, nothing written, when every number is held.
std::string NextRecordNumber();
// Gives back the number taken last, for a new record that was cancelled.
void ReturnRecordNumber();

inline constexpr const char* kNoFreeNumberMessage =
    "every record number is in use: delete records to free some";

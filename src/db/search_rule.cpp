#include "db/search_rule.h"

#include <array>
#include <cstdint>

#include "text/text_helpers.h"

namespace {

// Each character as the search compares it: a to z as A to Z, every other one itself.
const std::array<uint8_t, 256> kCompared = [] {
  std::array<uint8_t, 256> table{};
  for (size_t c = 0; c < table.size(); ++c)
    table[c] = static_cast<uint8_t>(UpperChar(static_cast<char>(c)));
  return table;
}();

// upper_text as one piece of the field, the field's letters upper-cased as they are compared:
// no copy of the field is made, since every record of a book is tested. Each place is tried
// on the text's first and last characters before the rest, which is where most places fail.
template <size_t N>
bool FieldHolds(const ShortString<N>& field, const std::string& upper_text) {
  const size_t length = ShortLength(field);
  const size_t want = upper_text.size();
  if (want > length) return false;
  if (want == 0) return true;
  const uint8_t* text = field.bytes.data() + 1;
  const auto* upper = reinterpret_cast<const uint8_t*>(upper_text.data());
  const uint8_t first = upper[0], last = upper[want - 1];
  for (size_t start = 0; start + want <= length; ++start) {
    if (kCompared[text[start]] != first || kCompared[text[start + want - 1]] != last) continue;
    size_t i = 1;
    while (i + 1 < want && kCompared[text[start + i]] == upper[i]) ++i;
    if (i + 1 >= want) return true;
  }
  return false;
}

}  // namespace

std::string UpperSearchText(const std::string& text) { return UpperCase(text); }

bool MatchesSearchText(const ContactRecord& record, const std::string& upper_text) {
  return FieldHolds(record.First, upper_text) || FieldHolds(record.Last, upper_text) ||
         FieldHolds(record.Company, upper_text) || FieldHolds(record.Country, upper_text);
}

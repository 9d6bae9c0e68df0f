#include "db/search_rule.h"

#include "screen/video.h"

namespace {

// upper_text as one piece of the field, the field's letters upper-cased as they are compared:
// no copy of the field is made, since every record of a book is tested.
template <size_t N>
bool FieldHolds(const ShortString<N>& field, const std::string& upper_text) {
  const size_t length = ShortLength(field);
  const size_t want = upper_text.size();
  if (want > length) return false;
  const char* text = reinterpret_cast<const char*>(field.bytes.data() + 1);
  for (size_t start = 0; start + want <= length; ++start) {
    size_t i = 0;
    while (i < want && UpperChar(text[start + i]) == upper_text[i]) ++i;
    if (i == want) return true;
  }
  return false;
}

}  // namespace

std::string UpperSearchText(const std::string& text) { return UpperCase(text); }

bool MatchesSearchText(const ContactRecord& record, const std::string& upper_text) {
  return FieldHolds(record.First, upper_text) || FieldHolds(record.Last, upper_text) ||
         FieldHolds(record.Company, upper_text) || FieldHolds(record.Country, upper_text);
}

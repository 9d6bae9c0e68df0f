#include "interchange/search_book.h"

#include "db/contact_record.h"
#include "db/record_store.h"
#include "db/search_rule.h"
#include "interchange/contact_fields.h"
#include "interchange/text_codec.h"

namespace {
constexpr size_t kFlushAt = 64 * 1024;

template <size_t N>
void Put(std::string& out, const ShortString<N>& field) {
  AppendCp437AsUtf8(out, field.bytes.data() + 1, ShortLength(field));
}

// Whether any field holds upper, case ignored as the screen's search ignores it.
bool AnyFieldHolds(const ContactRecord& r, const std::string& upper) {
  std::string value;
  for (const ContactField& field : kContactFields) {
    value = UpperSearchText(std::string(FieldValue(r, field)));
    if (value.find(upper) != std::string::npos) return true;
  }
  return false;
}
}  // namespace

int64_t SearchBook(const std::string& book, const std::string& text, bool all, DosFile& out) {
  const std::string upper = UpperSearchText(text);
  std::string lines;
  int64_t matches = 0;
  ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
    if (!(all ? AnyFieldHolds(r, upper) : MatchesSearchText(r, upper))) return;
    ++matches;
    // Field bytes never give a tab or a line break here: those bytes go out as their glyphs.
    Put(lines, r.First);
    if (ShortLength(r.First) > 0 && ShortLength(r.Last) > 0) lines += ' ';
    Put(lines, r.Last);
    lines += '\t';
    Put(lines, r.Company);
    lines += '\t';
    Put(lines, r.Phone1);
    lines += '\t';
    Put(lines, r.Phone2);
    lines += '\t';
    Put(lines, r.City);
    lines += '\n';
    if (lines.size() >= kFlushAt) {
      TextWrite(out, lines);
      lines.clear();
    }
  });
  TextWrite(out, lines);
  return matches;
}

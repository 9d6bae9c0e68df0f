/*
 * Scans books for the dates of their contacts and hands each readable one to a callback while the
 * scan runs, so no list of days is built here. Text that can't be read as a date ends up in a list
 * of messages instead, worded with the same contact name that callers can get on their own.
 */
#include "interchange/date_events.h"

#include "db/record_store.h"
#include "interchange/text_codec.h"
#include "platform/run_time_error.h"

namespace {

template <size_t N>
std::string_view View(const ShortString<N>& field) {
  // The first byte is skipped because the text starts after it; the view borrows the field's
  // bytes, so it must not outlive the record.
  return std::string_view(reinterpret_cast<const char*>(field.bytes.data() + 1), ShortLength(field));
}

void AddPart(std::string& out, size_t start, std::string_view cp437) {
  if (cp437.empty()) return;
  if (out.size() > start) out += ' ';
  AppendCp437AsUtf8(out, cp437);
}

void AddUnreadable(std::string& line, const char* field, std::string_view cp437) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437);
  line += line.empty() ? "" : ", ";
  line.append(field).append(" \"").append(PrintableText(utf8)).append("\"");
}

}  // namespace

// Emptiness is judged from start, not from the whole of out, so a name can follow text already
// there. For a business book, Company "Acme" and Last "Lee" give "[Acme] Lee".
void AppendContactDayName(std::string& out, const ContactRecord& r, bool business) {
  const size_t start = out.size();
  auto company = [&] {
    if (ShortLength(r.Company) == 0) return;
    out += out.size() > start ? " [" : "[";
    AppendCp437AsUtf8(out, View(r.Company));
    out += ']';
  };
  if (business) company();
  AddPart(out, start, View(r.First));
  AddPart(out, start, View(r.Last));
  if (out.size() == start) company();
  if (out.size() == start) out += "(no name)";
}

std::string ContactDayName(const ContactRecord& r, bool business) {
  std::string name;
  AppendContactDayName(name, r, business);
  return name;
}

const char* DateKindText(DateKind kind) { return kind == DateKind::Birthday ? "birthday" : "Important Date"; }

void ScanContactDays(const std::vector<DatedBook>& books, int this_year,
                     const std::function<void(const ContactDay&)>& visit, std::vector<std::string>& unreadable) {
  for (size_t b = 0; b < books.size(); ++b) {
    ScanBook(books[b].file, [&](const ContactRecord& r, int64_t index, int64_t total) {
      // Gathers both fields' bad texts, so a contact with two gets one line.
      std::string bad;
      const std::pair<DateKind, std::string_view> fields[] = {{DateKind::Birthday, View(r.BirthDate)},
                                                              {DateKind::Other, View(r.OtherDate)}};
      for (const auto& [kind, text] : fields) {
        if (text.empty()) continue;
        BookDate date;
        if (!ReadBookDate(text, this_year, date)) {
          AddUnreadable(bad, kind == DateKind::Birthday ? "BirthDate" : "OtherDate", text);
          continue;
        }
        if (date.year < 1) date.year = kNoYear;
        // The ContactDay is a temporary holding r by reference; a visitor must copy what it keeps.
        visit({r, b, index, total, kind, date});
      }
      if (bad.empty()) return;
      std::string line = PrintableText(books[b].file);
      line.append(": ").append(ContactDayName(r, books[b].business));
      if (ShortLength(r.RecordNo) > 0) line.append(" (").append(PrintableText(View(r.RecordNo))).append(")");
      unreadable.push_back(line.append(": not a date: ").append(bad));
    });
  }
}

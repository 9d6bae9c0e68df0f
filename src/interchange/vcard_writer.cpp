#include "interchange/vcard_writer.h"

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

#include "db/book_state.h"
#include "db/contact_record.h"
#include "interchange/record_uid.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"

namespace {

constexpr size_t kFoldAt = 75;

}  // namespace

void AppendFoldedLine(std::string& out, std::string_view line, std::string_view eol) {
  size_t pos = 0;
  size_t room = kFoldAt;
  while (line.size() - pos > room) {
    size_t cut = pos + room;
    while (cut > pos && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
    // No character starts in the room: the bytes are no UTF-8 (a card's own group or
    // parameters, kept as they came), cut where the room ends.
    if (cut == pos) cut = pos + room;
    out.append(line, pos, cut - pos);
    out += eol;
    out += ' ';
    pos = cut;
    room = kFoldAt - 1;
  }
  out.append(line, pos, std::string_view::npos);
  out += eol;
}

namespace {

template <size_t N>
std::string_view Text(const ShortString<N>& field) {
  return std::string_view(reinterpret_cast<const char*>(field.bytes.data() + 1), ShortLength(field));
}

// The bytes that go out as they are: printable ASCII but the characters vCard escapes.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 32; b < 127; ++b) plain[b] = b != '\\' && b != ',' && b != ';';
  return plain;
}();

// A text value as UTF-8 with the characters vCard gives a meaning escaped.
void AppendEscaped(std::string& out, std::string_view cp437) {
  size_t i = 0;
  while (i < cp437.size()) {
    // Plain characters go out a run at a time: most of a card is plain ASCII.
    size_t stop = i;
    while (stop < cp437.size() && kPlain[static_cast<uint8_t>(cp437[stop])]) ++stop;
    out.append(cp437, i, stop - i);
    i = stop;
    if (i == cp437.size()) break;
    const char c = cp437[i];
    if (c == '\\' || c == ',' || c == ';') {
      out += '\\';
      out += c;
    } else {
      AppendCp437AsUtf8(out, cp437.substr(i, 1));
    }
    ++i;
  }
}

// Ends a content line that starts at line_start in out, folding it where it is long.
void EndLine(std::string& out, size_t line_start) {
  if (out.size() - line_start <= kFoldAt) {
    out += "\r\n";
    return;
  }
  const std::string line = out.substr(line_start);
  out.resize(line_start);
  AppendFoldedLine(out, line, "\r\n");
}

void Property(std::string& out, const char* name, std::string_view cp437) {
  const size_t start = out.size();
  out += name;
  out += ':';
  AppendEscaped(out, cp437);
  EndLine(out, start);
}

// A value of several parts, each escaped, joined by separator (";" between the parts of a
// structured value, an escaped line break between the lines of a note).
template <typename Parts>
void JoinedParts(std::string& out, const char* name, const Parts& parts, const char* separator) {
  const size_t start = out.size();
  out += name;
  out += ':';
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) out += separator;
    first = false;
    AppendEscaped(out, part);
  }
  EndLine(out, start);
}

void Joined(std::string& out, const char* name, std::initializer_list<std::string_view> parts,
            const char* separator) {
  JoinedParts(out, name, parts, separator);
}

void Structured(std::string& out, const char* name, std::initializer_list<std::string_view> parts) {
  Joined(out, name, parts, ";");
}

void Phone(std::string& out, const char* types, bool preferred, std::string_view cp437) {
  const size_t start = out.size();
  out += "TEL;VALUE=text;TYPE=";
  out += types;
  if (preferred) out += ";PREF=1";
  out += ':';
  AppendEscaped(out, cp437);
  EndLine(out, start);
}

}  // namespace

PhoneTypes PhoneTypesOfCurrentBook() {
  if (BusinessBookCurrent()) return {"work,voice", "work,fax"};
  if (CurrentBookTitle == kMiscTitle) return {"voice", "fax"};
  return {"home,voice", "home,fax"};
}

void AppendVCard(const ContactRecord& r, int this_year, std::string_view folder_id, std::string& out) {
  out += kVCardStart;
  if (ShortLength(r.RecordNo) > 0 && !folder_id.empty()) Property(out, "UID;VALUE=text", RecordUid(r, folder_id));
  // FN is the one property every card must have: the name as it is read, else the company.
  if (ShortLength(r.First) > 0 && ShortLength(r.Last) > 0)
    Joined(out, "FN", {Text(r.First), Text(r.Last)}, " ");
  else
    Property(out, "FN", ShortLength(r.First) > 0 ? Text(r.First) : ShortLength(r.Last) > 0 ? Text(r.Last) : Text(r.Company));
  Structured(out, "N", {Text(r.Last), Text(r.First), "", "", ""});
  if (ShortLength(r.Company) > 0) Property(out, "ORG", Text(r.Company));
  if (ShortLength(r.Address1) + ShortLength(r.Address2) + ShortLength(r.City) + ShortLength(r.State) +
          ShortLength(r.Zip) + ShortLength(r.Country) > 0)
    Structured(out, "ADR", {"", Text(r.Address2), Text(r.Address1), Text(r.City), Text(r.State),
                            Text(r.Zip), Text(r.Country)});
  // The first phone is the preferred one, which other address books show first; the second
  // keeps its place behind an empty first one.
  const PhoneTypes types = PhoneTypesOfCurrentBook();
  if (ShortLength(r.Phone1) + ShortLength(r.Phone2) > 0) Phone(out, types.voice, true, Text(r.Phone1));
  if (ShortLength(r.Phone2) > 0) Phone(out, types.voice, false, Text(r.Phone2));
  if (ShortLength(r.Fax) > 0) Phone(out, types.fax, false, Text(r.Fax));
  // The note lines as one note, line by line; empty lines at its end say nothing.
  const std::string_view notes[] = {Text(r.Note1), Text(r.Note2), Text(r.Note3), Text(r.Note4)};
  size_t last = 4;
  while (last > 0 && notes[last - 1].empty()) --last;
  if (last > 0) JoinedParts(out, "NOTE", std::span<const std::string_view>(notes, last), "\\n");
  if (ShortLength(r.BirthDate) > 0) {
    const VCardBirthDay bday = BirthDateToVCard(Text(r.BirthDate), this_year);
    const size_t start = out.size();
    out += "BDAY";
    AppendBirthDayParameters(out, bday);
    out += ':';
    AppendEscaped(out, bday.value);
    EndLine(out, start);
  }
  if (ShortLength(r.RecordNo) > 0) Property(out, kRecordNoProperty, Text(r.RecordNo));
  if (ShortLength(r.ContactDate) > 0) Property(out, kContactDateProperty, Text(r.ContactDate));
  if (ShortLength(r.OtherDate) > 0) Property(out, kOtherDateProperty, Text(r.OtherDate));
  out += "END:VCARD\r\n";
}

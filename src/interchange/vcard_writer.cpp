#include "interchange/vcard_writer.h"

#include <array>
#include <cstring>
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

// Folds line into out, which takes append(data, size) and push_back(c): the std::string of
// other writers, the card writer's own room.
template <typename Out>
void FoldLine(Out& out, std::string_view line, std::string_view eol) {
  size_t pos = 0;
  size_t room = kFoldAt;
  while (line.size() - pos > room) {
    size_t cut = pos + room;
    while (cut > pos && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
    // No character starts in the room: the bytes are no UTF-8 (a card's own group or
    // parameters, kept as they came), cut where the room ends.
    if (cut == pos) cut = pos + room;
    out.append(line.data() + pos, cut - pos);
    out.append(eol.data(), eol.size());
    out.push_back(' ');
    pos = cut;
    room = kFoldAt - 1;
  }
  out.append(line.data() + pos, line.size() - pos);
  out.append(eol.data(), eol.size());
}

}  // namespace

void AppendFoldedLine(std::string& out, std::string_view line, std::string_view eol) { FoldLine(out, line, eol); }

namespace {

template <size_t N>
std::string_view Text(const ShortString<N>& field) {
  return std::string_view(reinterpret_cast<const char*>(field.bytes.data() + 1), ShortLength(field));
}

// What each byte of a field becomes in a text value: itself, escaped, or its character in
// UTF-8 (a NUL a blank). Written four bytes at a time, of which the first length count.
struct ByteOut {
  char bytes[4];
  uint8_t length;
  bool as_is;
};
using ByteOuts = std::array<ByteOut, 256>;

const ByteOuts& EscapedBytes() {
  static const ByteOuts outs = [] {
    ByteOuts table{};
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      std::string text;
      if (byte == '\\' || byte == ',' || byte == ';') text = {'\\', byte};
      else AppendCp437AsUtf8(text, std::string_view(&byte, 1));
      table[b].length = static_cast<uint8_t>(text.size());
      text.copy(table[b].bytes, text.size());
      table[b].as_is = text.size() == 1 && text[0] == byte;
    }
    return table;
  }();
  return outs;
}

// The card is written through a pointer into room sized for the longest card a record can
// make, so that no byte costs a check of its string's size; room serves card after card.
class CardOut {
 public:
  CardOut(std::string& room, size_t most) : room_(room) {
    if (room.size() < most) room.resize(most);
    p_ = room.data();
  }
  std::string_view Written() const { return std::string_view(room_.data(), static_cast<size_t>(p_ - room_.data())); }

  void append(const char* data, size_t size) {
    std::memcpy(p_, data, size);
    p_ += size;
  }
  void push_back(char c) { *p_++ = c; }
  CardOut& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  CardOut& operator+=(char c) {
    push_back(c);
    return *this;
  }

  // A text value as UTF-8 with the characters vCard gives a meaning escaped.
  void Escaped(std::string_view cp437) {
    // The field goes out as it is, and only from its first byte that is no plain ASCII is it
    // written again byte by byte: most fields are plain ASCII throughout.
    std::memcpy(p_, cp437.data(), cp437.size());
    size_t i = 0;
    while (i < cp437.size() && bytes_[static_cast<uint8_t>(cp437[i])].as_is) ++i;
    p_ += i;
    for (; i < cp437.size(); ++i) {
      const ByteOut& b = bytes_[static_cast<uint8_t>(cp437[i])];
      std::memcpy(p_, b.bytes, sizeof b.bytes);
      p_ += b.length;
    }
  }

  void BeginLine() { line_ = p_; }
  // Ends the content line begun last, folding it where it is long.
  void EndLine() {
    const size_t length = static_cast<size_t>(p_ - line_);
    if (length <= kFoldAt) {
      append("\r\n", 2);
      return;
    }
    thread_local std::string line;  // the line folded back into its place
    line.assign(line_, length);
    p_ = line_;
    FoldLine(*this, line, "\r\n");
  }

 private:
  std::string& room_;
  char* p_;
  char* line_ = nullptr;
  const ByteOuts& bytes_ = EscapedBytes();
};

// The longest card a record makes: each field byte three at most (a character in UTF-8), the
// names repeated in FN, less than 1 kB of names and parameters, folds under a byte in twenty.
size_t MostCardBytes(std::string_view folder_id) {
  return 2 * (1024 + 3 * (2 * kContactRecordSize + folder_id.size()));
}

void Property(CardOut& out, std::string_view name, std::string_view cp437) {
  out.BeginLine();
  out += name;
  out += ':';
  out.Escaped(cp437);
  out.EndLine();
}

// A value of several parts, each escaped, joined by separator (";" between the parts of a
// structured value, an escaped line break between the lines of a note).
template <typename Parts>
void JoinedParts(CardOut& out, std::string_view name, const Parts& parts, std::string_view separator) {
  out.BeginLine();
  out += name;
  out += ':';
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) out += separator;
    first = false;
    out.Escaped(part);
  }
  out.EndLine();
}

void Joined(CardOut& out, std::string_view name, std::initializer_list<std::string_view> parts,
            std::string_view separator) {
  JoinedParts(out, name, parts, separator);
}

void Structured(CardOut& out, std::string_view name, std::initializer_list<std::string_view> parts) {
  Joined(out, name, parts, ";");
}

void Phone(CardOut& out, const char* types, bool preferred, std::string_view cp437) {
  out.BeginLine();
  out += "TEL;VALUE=text;TYPE=";
  out += types;
  if (preferred) out += ";PREF=1";
  out += ':';
  out.Escaped(cp437);
  out.EndLine();
}

void WriteVCard(const ContactRecord& r, int this_year, std::string_view folder_id, CardOut& out);

}  // namespace

PhoneTypes PhoneTypesOfCurrentBook() {
  if (BusinessBookCurrent()) return {"work,voice", "work,fax"};
  if (CurrentBookTitle == kMiscTitle) return {"voice", "fax"};
  return {"home,voice", "home,fax"};
}

std::string_view WriteVCard(const ContactRecord& record, int this_year, std::string_view folder_id, std::string& room) {
  CardOut out(room, MostCardBytes(folder_id));
  WriteVCard(record, this_year, folder_id, out);
  return out.Written();
}

void AppendVCard(const ContactRecord& record, int this_year, std::string_view folder_id, std::string& out) {
  thread_local std::string room;
  out += WriteVCard(record, this_year, folder_id, room);
}

namespace {

void WriteVCard(const ContactRecord& r, int this_year, std::string_view folder_id, CardOut& out) {
  // Texts made for a property, kept from card to card for their room.
  thread_local std::string made;
  out += kVCardStart;
  if (ShortLength(r.RecordNo) > 0 && !folder_id.empty()) {
    made.clear();
    AppendRecordUid(made, r, folder_id);
    Property(out, "UID;VALUE=text", made);
  }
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
    made.clear();
    AppendBirthDayParameters(made, bday);
    out.BeginLine();
    out += "BDAY";
    out += made;
    out += ':';
    out.Escaped(bday.value);
    out.EndLine();
  }
  if (ShortLength(r.RecordNo) > 0) Property(out, kRecordNoProperty, Text(r.RecordNo));
  if (ShortLength(r.ContactDate) > 0) Property(out, kContactDateProperty, Text(r.ContactDate));
  if (ShortLength(r.OtherDate) > 0) Property(out, kOtherDateProperty, Text(r.OtherDate));
  out += "END:VCARD\r\n";
}

}  // namespace

#include "interchange/csv_card.h"

#include <string_view>

#include "interchange/contact_fields.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

namespace {

std::string_view Trimmed(std::string_view text) { return TrimmedValue(text); }

// Writes the card's content lines, each folded, a label in a group of its own beside its
// property (item1.TEL, item1.X-ABLabel), as address books write a label no type says.
class CardLines {
 public:
  explicit CardLines(std::string& out) : out_(out) {}
  // Begins a line of property name with the type and label of typed (its value aside).
  std::string& Begin(const char* name, const TypedValue* typed = nullptr, const char* params = "") {
    line_.clear();
    label_.clear();
    if (typed != nullptr && !typed->label.empty()) {
      const std::string group = "item" + std::to_string(++items_) + ".";
      line_ = group;
      label_ = group + "X-ABLabel:";
      AppendEscapedText(label_, typed->label);
    }
    line_ += name;
    line_ += params;
    if (typed != nullptr && !typed->types.empty()) line_.append(";TYPE=").append(typed->types);
    if (typed != nullptr && typed->pref) line_ += ";PREF=1";
    return line_;
  }
  std::string& Line() { return line_; }
  void End() {
    AppendFoldedLine(out_, line_, "\r\n");
    if (!label_.empty()) AppendFoldedLine(out_, label_, "\r\n");
  }
  // A whole line of a text value.
  void Text(const char* name, std::string_view utf8, const TypedValue* typed = nullptr, const char* params = "") {
    AppendEscapedText(Begin(name, typed, params) += ':', utf8);
    End();
  }

 private:
  std::string& out_;
  std::string line_, label_;
  int items_ = 0;
};

// The type of an address group: its name's ("Home", "Business"), else its label column's.
TypedValue AddressType(const RowParts& parts, size_t group) {
  TypedValue typed;
  const std::string name = parts.address_groups != nullptr && group < parts.address_groups->size()
                               ? (*parts.address_groups)[group]
                               : std::string();
  if (name == "home" || name == "work" || name == "business")
    typed.types = name == "home" ? "home" : "work";
  else if (group < parts.address_labels.size())
    TypesOfLabel(parts.address_labels[group], typed);
  return typed;
}

// The record's fields: FN, N, ORG, the address, the phones and the note, as the writer writes
// them but in the row's own text and with their types.
void AppendRecordFields(const ContactRecord& r, const RowParts& parts, CardLines& lines) {
  const auto text = [&](const char* name) { return parts.FieldText(r, *ContactFieldNamed(name)); };
  const std::string first = text("First"), last = text("Last"), company = text("Company");
  std::string fn = !first.empty() && !last.empty() ? first + " " + last : !first.empty() ? first : last;
  if (fn.empty()) fn = company;
  // A name as the row showed it ("Dr. Cy Ortiz") stands beside the record's parts of it.
  if (!parts.full_name.empty() && (!first.empty() || !last.empty())) fn = Trimmed(parts.full_name);
  lines.Text("FN", fn);
  std::string& n = lines.Begin("N") += ':';
  AppendEscapedText(n, last);
  AppendEscapedText(n += ';', first);
  AppendEscapedText(n += ";;", parts.prefix);
  AppendEscapedText(n += ';', parts.suffix);
  lines.End();
  if (!company.empty()) lines.Text("ORG", company);

  const char* const address[] = {"Address2", "Address1", "City", "State", "Zip", "Country"};
  std::string values[6];
  bool any = false;
  for (size_t i = 0; i < 6; ++i) any = !(values[i] = text(address[i])).empty() || any;
  if (any) {
    const TypedValue type = parts.record_address >= 0 ? AddressType(parts, parts.record_address) : TypedValue();
    std::string& adr = lines.Begin("ADR", &type) += ':';
    for (const std::string& value : values) AppendEscapedText(adr += ';', value);
    lines.End();
  }

  const std::string phones[] = {text("Phone1"), text("Phone2"), text("Fax")};
  for (size_t k = 0; k < 3; ++k) {
    // The first phone is written, empty, before a second one, as the writer writes it.
    if (phones[k].empty() && !(k == 0 && !phones[1].empty())) continue;
    TypedValue typed;
    if (parts.placed[k] >= 0) typed = parts.phones[parts.placed[k]].number;
    else if (k < 2 && !parts.phone_field_labels[k].empty()) TypesOfLabel(parts.phone_field_labels[k], typed);
    if (k == 2 && typed.types.find("fax") == std::string::npos) typed.types = typed.types.empty() ? "fax" : typed.types + ",fax";
    if (typed.types.empty()) typed.types = "voice";
    typed.pref = k == 0;
    lines.Text("TEL", phones[k], &typed, ";VALUE=text");
  }
  for (size_t i = 0; i < parts.phones.size(); ++i) {
    const TypedValue& phone = parts.phones[i].number;
    if (!phone.value.empty() && static_cast<int>(i) != parts.placed[0] && static_cast<int>(i) != parts.placed[1] &&
        static_cast<int>(i) != parts.placed[2]) {
      TypedValue extra = phone;
      extra.pref = false;  // the record's first phone is the preferred one
      lines.Text("TEL", phone.value, &extra, ";VALUE=text");
    }
  }
}

// The addresses beside the record's: the street's parts as its lines.
void AppendOtherAddresses(const RowParts& parts, CardLines& lines) {
  for (size_t g = 0; g < parts.addresses.size(); ++g) {
    const std::vector<std::string>& a = parts.addresses[g];
    if (static_cast<int>(g) == parts.record_address || !parts.AddressGiven(g)) continue;
    std::string street;
    for (const AddressPartAt p : {kPartStreet, kPartStreet2, kPartStreet3})
      if (!Trimmed(a[p]).empty()) street += (street.empty() ? "" : "\n") + std::string(Trimmed(a[p]));
    const TypedValue type = AddressType(parts, g);
    std::string& adr = lines.Begin("ADR", &type) += ':';
    AppendEscapedText(adr, Trimmed(a[kPartPoBox]));
    AppendEscapedText(adr += ';', Trimmed(a[kPartExtended]));
    adr += ';';
    bool first_line = true;
    for (const AddressPartAt p : {kPartStreet, kPartStreet2, kPartStreet3}) {
      if (Trimmed(a[p]).empty()) continue;
      if (!first_line) adr += "\\n";
      AppendEscapedText(adr, Trimmed(a[p]));
      first_line = false;
    }
    for (const AddressPartAt p : {kPartCity, kPartRegion, kPartPostal, kPartCountry}) AppendEscapedText(adr += ';', Trimmed(a[p]));
    lines.End();
  }
  // An address given as one text only: its label, which no field reads.
  for (size_t g = 0; g < parts.formatted.size(); ++g) {
    if (parts.formatted[g].empty() || parts.AddressGiven(g)) continue;  // the parts say it
    std::string label;
    for (const char c : Trimmed(parts.formatted[g])) label += c == '\n' ? ", " : c == '"' || c == '\r' ? "" : std::string(1, c);
    const TypedValue type = AddressType(parts, g);
    lines.Begin("ADR", &type, (";LABEL=\"" + label + "\"").c_str()) += ":;;;;;;";
    lines.End();
  }
}

// The note as the row gave it where the note lines hold it only in part, else as the writer
// writes them.
void AppendNote(const ContactRecord& r, const RowParts& parts, CardLines& lines) {
  static const size_t kNote1 = static_cast<size_t>(ContactFieldNamed("Note1") - kContactFields);
  if ((parts.partial >> kNote1 & 1) != 0) {
    lines.Text("NOTE", parts.originals[kNote1]);
    return;
  }
  std::string notes[4] = {parts.FieldText(r, *ContactFieldNamed("Note1")), parts.FieldText(r, *ContactFieldNamed("Note2")),
                          parts.FieldText(r, *ContactFieldNamed("Note3")), parts.FieldText(r, *ContactFieldNamed("Note4"))};
  size_t last = 4;
  while (last > 0 && notes[last - 1].empty()) --last;
  if (last == 0) return;
  std::string& line = lines.Begin("NOTE") += ':';
  for (size_t i = 0; i < last; ++i) AppendEscapedText(i == 0 ? line : line += "\\n", notes[i]);
  lines.End();
}

// The dates and the book's own properties, as the writer's card of the record gives them.
void AppendDatesAndNumber(const ContactRecord& record, int this_year, std::string& out) {
  std::string made;
  AppendVCard(record, this_year, {}, made);
  std::string_view rest = made;
  bool copying = false;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    if (line.front() != ' ')
      copying = line.substr(0, 4) == "BDAY" || line.substr(0, 10) == "X-QUORVEL-";
    if (copying) out += line;
  }
}

void AppendGender(std::string_view gender, CardLines& lines) {
  gender = Trimmed(gender);
  std::string& line = lines.Begin("GENDER") += ':';
  if (SameText(gender, "male") || SameText(gender, "m"))
    line += 'M';
  else if (SameText(gender, "female") || SameText(gender, "f"))
    line += 'F';
  else
    AppendEscapedText(line += ';', gender);
  lines.End();
}

// The X- property of a column no property takes, named after it: "Assistant's Name" is
// X-ASSISTANT-S-NAME. A name the readers take for one of their own goes under X-CSV-.
std::string OtherPropertyName(std::string_view column) {
  std::string name;
  for (const char c : column) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (letter)
      name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    else if (!name.empty() && name.back() != '-')
      name += '-';
  }
  while (!name.empty() && name.back() == '-') name.pop_back();
  const std::string x = "X-" + name;
  if (name.empty() || name.rfind("X-", 0) == 0 || x.rfind("X-QUORVEL-", 0) == 0 || x == "X-ANNIVERSARY" ||
      x == "X-ABSHOWAS" || x == "X-ABLABEL")
    return "X-CSV-" + (name.empty() ? std::string("COLUMN") : name);
  return x;
}

}  // namespace

void AppendCsvRowCard(const ContactRecord& record, const RowParts& parts, const std::vector<std::string>& columns,
                      int this_year, std::string& out) {
  out += kVCardStart;
  CardLines lines(out);
  AppendRecordFields(record, parts, lines);
  AppendOtherAddresses(parts, lines);
  for (const TypedValue& email : parts.emails) lines.Text("EMAIL", email.value, &email);
  AppendNote(record, parts, lines);
  AppendDatesAndNumber(record, this_year, out);
  if (!parts.nickname.empty()) lines.Text("NICKNAME", parts.nickname);
  for (const TypedValue& page : parts.web_pages) {
    // A web page is a URI, whose commas and semicolons are its own.
    lines.Begin("URL", &page) += ':';
    lines.Line() += Trimmed(page.value);
    lines.End();
  }
  if (!parts.job_title.empty()) lines.Text("TITLE", parts.job_title);
  if (!parts.groups.empty()) {
    std::string& line = lines.Begin("CATEGORIES") += ':';
    for (size_t i = 0; i < parts.groups.size(); ++i) AppendEscapedText(i == 0 ? line : line += ',', parts.groups[i]);
    lines.End();
  }
  if (!parts.gender.empty()) AppendGender(parts.gender, lines);
  if (!parts.photo.empty()) {
    lines.Begin("PHOTO") += ':';
    lines.Line() += Trimmed(parts.photo);
    lines.End();
  }
  for (const auto& [column, value] : parts.others) lines.Text(OtherPropertyName(columns[column]).c_str(), value);
  out += "END:VCARD\r\n";
}

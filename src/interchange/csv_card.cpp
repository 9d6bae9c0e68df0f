#include "interchange/csv_card.h"

#include <algorithm>
#include <string_view>

#include "interchange/contact_fields.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

namespace {

std::string_view Trimmed(std::string_view text) { return TrimmedValue(text); }

const ContactField& FieldOf(const char* name) { return *ContactFieldNamed(name); }
// The fields by name, found once.
const ContactField* const kNameFields[] = {&FieldOf("First"), &FieldOf("Last"), &FieldOf("Company")};
const ContactField* const kAddressFields[] = {&FieldOf("Address2"), &FieldOf("Address1"), &FieldOf("City"),
                                              &FieldOf("State"),    &FieldOf("Zip"),      &FieldOf("Country")};
const ContactField* const kPhoneFields[] = {&FieldOf("Phone1"), &FieldOf("Phone2"), &FieldOf("Fax")};
const ContactField* const kNoteFields[] = {&FieldOf("Note1"), &FieldOf("Note2"), &FieldOf("Note3"), &FieldOf("Note4")};
const ContactField& kBirthDateField = FieldOf("BirthDate");
const ContactField& kRecordNoField = FieldOf("RecordNo");
const ContactField& kContactDateField = FieldOf("ContactDate");
const ContactField& kOtherDateField = FieldOf("OtherDate");

// Appends a code page 437 text escaped, UTF-8.
void AppendCp437Escaped(std::string& line, std::string_view cp437) {
  if (PlainAscii(cp437)) {  // its own UTF-8, as most texts are
    AppendEscapedText(line, cp437);
    return;
  }
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437);
  AppendEscapedText(line, utf8);
}

// Appends a field's text escaped, UTF-8: the row's own where the record holds it only in part.
void AppendFieldText(std::string& line, const ContactRecord& r, const ContactField& field, const RowParts& parts) {
  const size_t at = static_cast<size_t>(&field - kContactFields);
  if ((parts.partial >> at & 1) != 0)
    AppendEscapedText(line, parts.originals[at]);
  else
    AppendCp437Escaped(line, FieldValue(r, field));
}

// A URI as it is, but for the line breaks a quoted value may hold, which would end the line, and
// other control characters.
void AppendUri(std::string& line, std::string_view uri) {
  for (const char c : TrimmedValue(uri))
    if (static_cast<unsigned char>(c) >= 32) line += c;
}

bool FieldGiven(const ContactRecord& r, const ContactField& field, const RowParts& parts) {
  return !FieldValue(r, field).empty() || (parts.partial >> (&field - kContactFields) & 1) != 0;
}

// Writes the card's content lines into the card, each folded, a label in a group of its own
// beside its property (item1.TEL, item1.X-ABLabel), as address books write a label no type says.
class CardLines {
 public:
  explicit CardLines(std::string& out) : out_(out) {}
  // Begins a line of property name with its type and label; the value is appended to what it
  // gives, then End.
  std::string& Begin(const char* name, std::string_view types, std::string_view label, bool pref,
                     const char* params = "") {
    start_ = out_.size();
    label_.clear();
    if (!label.empty()) {
      label_.assign("item").append(std::to_string(++items_)).append(".");
      out_ += label_;
      label_.append("X-ABLabel:");
      AppendEscapedText(label_, label);
    }
    out_ += name;
    out_ += params;
    if (!types.empty()) out_.append(";TYPE=").append(types);
    if (pref) out_ += ";PREF=1";
    return out_;
  }
  std::string& Begin(const char* name, const TypedValue* typed = nullptr, const char* params = "") {
    return typed == nullptr ? Begin(name, {}, {}, false, params)
                            : Begin(name, typed->types, typed->label, typed->pref, params);
  }
  void End() {
    // Most lines are short, and are not copied to be folded.
    if (out_.size() - start_ <= 75) {
      out_ += "\r\n";
    } else {
      folding_.assign(out_, start_);
      out_.resize(start_);
      AppendFoldedLine(out_, folding_, "\r\n");
    }
    if (!label_.empty()) AppendFoldedLine(out_, label_, "\r\n");
  }
  // A whole line of a text value.
  void Text(const char* name, std::string_view utf8, const TypedValue* typed = nullptr, const char* params = "") {
    AppendEscapedText(Begin(name, typed, params) += ':', utf8);
    End();
  }
  // The same of a field's text.
  void Field(const char* name, const ContactRecord& r, const ContactField& field, const RowParts& parts) {
    AppendFieldText(Begin(name) += ':', r, field, parts);
    End();
  }

 private:
  std::string& out_;
  size_t start_ = 0;
  std::string label_, folding_;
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
  const ContactField &first = *kNameFields[0], &last = *kNameFields[1], &company = *kNameFields[2];
  const bool has_first = FieldGiven(r, first, parts), has_last = FieldGiven(r, last, parts);
  std::string& fn = lines.Begin("FN") += ':';
  if (!parts.full_name.empty() && (has_first || has_last)) {
    // A name as the row showed it ("Dr. Cy Ortiz") stands beside the record's parts of it.
    AppendEscapedText(fn, Trimmed(parts.full_name));
  } else if (has_first || has_last) {
    if (has_first) AppendFieldText(fn, r, first, parts);
    if (has_first && has_last) fn += ' ';
    if (has_last) AppendFieldText(fn, r, last, parts);
  } else {
    AppendFieldText(fn, r, company, parts);
  }
  lines.End();
  std::string& n = lines.Begin("N") += ':';
  AppendFieldText(n, r, last, parts);
  AppendFieldText(n += ';', r, first, parts);
  AppendEscapedText(n += ";;", parts.prefix);
  AppendEscapedText(n += ';', parts.suffix);
  lines.End();
  if (FieldGiven(r, company, parts)) lines.Field("ORG", r, company, parts);

  bool any = false;
  for (const ContactField* field : kAddressFields) any = any || FieldGiven(r, *field, parts);
  if (any) {
    const TypedValue type = parts.record_address >= 0 ? AddressType(parts, parts.record_address) : TypedValue();
    std::string& adr = lines.Begin("ADR", &type) += ':';
    for (const ContactField* field : kAddressFields) AppendFieldText(adr += ';', r, *field, parts);
    lines.End();
  }

  for (size_t k = 0; k < 3; ++k) {
    // The first phone is written, empty, before a second one, as the writer writes it.
    if (!FieldGiven(r, *kPhoneFields[k], parts) && !(k == 0 && FieldGiven(r, *kPhoneFields[1], parts))) continue;
    TypedValue given;
    const TypedValue* typed = &given;
    if (parts.placed[k] >= 0) typed = &parts.phones[parts.placed[k]].number;
    else if (k < 2 && !parts.phone_field_labels[k].empty()) TypesOfLabel(parts.phone_field_labels[k], given);
    std::string_view types = typed->types;
    if (k == 2 && types.find("fax") == std::string_view::npos)
      types = types.empty() ? "fax" : std::string_view(given.types = std::string(types) + ",fax");
    if (types.empty()) types = "voice";
    std::string& tel = lines.Begin("TEL", types, typed->label, k == 0, ";VALUE=text") += ':';
    // A number the reader would take a "tel:" off is the record's, cut where the record cut it.
    const size_t at = static_cast<size_t>(kPhoneFields[k] - kContactFields);
    if ((parts.partial >> at & 1) != 0 && SameText(std::string_view(parts.originals[at]).substr(0, 4), "tel:"))
      AppendCp437Escaped(tel, FieldValue(r, *kPhoneFields[k]));
    else
      AppendFieldText(tel, r, *kPhoneFields[k], parts);
    lines.End();
  }
  for (size_t i = 0; i < parts.phones.size(); ++i) {
    const TypedValue& phone = parts.phones[i].number;
    const int at = static_cast<int>(i);
    if (phone.value.empty() || at == parts.placed[0] || at == parts.placed[1] || at == parts.placed[2]) continue;
    // The record's first phone is the preferred one.
    AppendEscapedText(lines.Begin("TEL", phone.types, phone.label, false, ";VALUE=text") += ':', phone.value);
    lines.End();
  }
}

// The addresses beside the record's: the street's parts as its lines.
void AppendOtherAddresses(const RowParts& parts, CardLines& lines) {
  for (size_t g = 0; g < parts.addresses.size(); ++g) {
    const std::vector<std::string>& a = parts.addresses[g];
    if (static_cast<int>(g) == parts.record_address || !parts.AddressGiven(g)) continue;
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
    for (const char c : Trimmed(parts.formatted[g])) {
      if (c == '\n') label += ", ";
      else if (c != '"' && static_cast<unsigned char>(c) >= 32) label += c;  // a quote would end the parameter
    }
    const TypedValue type = AddressType(parts, g);
    lines.Begin("ADR", &type, ";LABEL=\"").append(label).append("\":;;;;;;");
    lines.End();
  }
}

// The note as the row gave it where the note lines hold it only in part, else as the writer
// writes them.
void AppendNote(const ContactRecord& r, const RowParts& parts, CardLines& lines) {
  if (parts.whole_note) {
    lines.Text("NOTE", parts.originals[kNoteFields[0] - kContactFields]);
    return;
  }
  size_t last = 4;
  while (last > 0 && !FieldGiven(r, *kNoteFields[last - 1], parts)) --last;
  if (last == 0) return;
  std::string& line = lines.Begin("NOTE") += ':';
  for (size_t i = 0; i < last; ++i) {
    if (i > 0) line += "\\n";
    // A line cut to its field is the record's: whole, the reader would wrap it over the next.
    const ContactField& field = *kNoteFields[i];
    const std::string& original = parts.originals[&field - kContactFields];
    const bool cut = (parts.partial >> (&field - kContactFields) & 1) != 0 &&
                     static_cast<size_t>(std::count_if(original.begin(), original.end(), [](char c) {
                       return (c & 0xC0) != 0x80;
                     })) != FieldValue(r, field).size();
    if (cut)
      AppendCp437Escaped(line, FieldValue(r, field));
    else
      AppendFieldText(line, r, field, parts);
  }
  lines.End();
}

// The dates and the book's own properties, as the writer writes them.
void AppendDatesAndNumber(const ContactRecord& r, const RowParts& parts, int this_year, CardLines& lines) {
  if (FieldGiven(r, kBirthDateField, parts)) {
    const std::string bday = parts.FieldText(r, kBirthDateField);
    const VCardBirthDay date = BirthDateToVCard(bday, this_year);
    // As the writer gives it: a date typed in a form the card's would not read back as, with its text.
    std::string params;
    AppendBirthDayParameters(params, date);
    lines.Text("BDAY", date.value, nullptr, params.c_str());
  }
  const std::pair<const ContactField*, const char*> own[] = {
      {&kRecordNoField, kRecordNoProperty}, {&kContactDateField, kContactDateProperty}, {&kOtherDateField, kOtherDateProperty}};
  for (const auto& [field, name] : own)
    if (FieldGiven(r, *field, parts)) lines.Field(name, r, *field, parts);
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
  std::string x = "X-";
  x += name;
  if (name.empty() || name.rfind("X-", 0) == 0 || x.rfind("X-QUORVEL-", 0) == 0 || x == "X-ANNIVERSARY" ||
      x == "X-ABSHOWAS" || x == "X-ABLABEL")
    x.assign("X-CSV-").append(name.empty() ? "COLUMN" : name);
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
  AppendDatesAndNumber(record, parts, this_year, lines);
  if (!parts.nickname.empty()) lines.Text("NICKNAME", parts.nickname);
  for (const TypedValue& page : parts.web_pages) {
    // A web page is a URI, whose commas and semicolons are its own.
    AppendUri(lines.Begin("URL", &page) += ':', page.value);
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
    AppendUri(lines.Begin("PHOTO") += ':', parts.photo);
    lines.End();
  }
  for (const auto& [column, value] : parts.others) lines.Text(OtherPropertyName(columns[column]).c_str(), value);
  out += "END:VCARD\r\n";
}

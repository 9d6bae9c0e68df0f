#include "interchange/csv_columns.h"

#include "interchange/field_fitting.h"
#include "interchange/vcard_dates.h"
#include "platform/clock.h"

namespace {

constexpr size_t kNoteWidth = 60;

enum Part : uint8_t { kStreet, kStreet2, kStreet3, kCity, kRegion, kPostal, kCountry, kExtended, kPoBox, kParts };

struct Named {
  const char* name;  // lower case
  ColumnKind kind;
  const char* field = nullptr;
  PhoneKind phone = PhoneKind::Voice;
};

// Other programs' names of a field, a name's parts, dates, phones.
constexpr Named kNamed[] = {
    {"first name", ColumnKind::Field, "First"},      {"given name", ColumnKind::Field, "First"},
    {"last name", ColumnKind::Field, "Last"},        {"family name", ColumnKind::Field, "Last"},
    {"surname", ColumnKind::Field, "Last"},          {"middle name", ColumnKind::MiddleName},
    {"additional name", ColumnKind::MiddleName},     {"name", ColumnKind::FullName},
    {"display name", ColumnKind::FullName},          {"full name", ColumnKind::FullName},
    {"company", ColumnKind::Field, "Company"},       {"organization", ColumnKind::Field, "Company"},
    {"organisation", ColumnKind::Field, "Company"},  {"organization name", ColumnKind::Field, "Company"},
    {"organization 1 - name", ColumnKind::Field, "Company"},
    {"notes", ColumnKind::Note},                     {"note", ColumnKind::Note},
    {"birthday", ColumnKind::Date, "BirthDate"},     {"anniversary", ColumnKind::Date, "OtherDate"},
    {"birth year", ColumnKind::BirthYear},           {"birth month", ColumnKind::BirthMonth},
    {"birth day", ColumnKind::BirthDay},
    {"primary phone", ColumnKind::Phone, nullptr, PhoneKind::Preferred},
    {"home phone", ColumnKind::Phone},               {"home phone 2", ColumnKind::Phone},
    {"mobile phone", ColumnKind::Phone},             {"mobile number", ColumnKind::Phone},
    {"cell phone", ColumnKind::Phone},               {"business phone", ColumnKind::Phone},
    {"business phone 2", ColumnKind::Phone},         {"work phone", ColumnKind::Phone},
    {"company main phone", ColumnKind::Phone},       {"other phone", ColumnKind::Phone},
    {"car phone", ColumnKind::Phone},
    {"business fax", ColumnKind::Phone, nullptr, PhoneKind::Fax},
    {"home fax", ColumnKind::Phone, nullptr, PhoneKind::Fax},
    {"other fax", ColumnKind::Phone, nullptr, PhoneKind::Fax},
    {"fax number", ColumnKind::Phone, nullptr, PhoneKind::Fax},
    {"fax", ColumnKind::Phone, nullptr, PhoneKind::Fax},
};

// The parts of an address by the end of a column's name, after a group's name ("Business",
// "Home Address", "Address 1 -").
struct PartName {
  const char* name;
  Part part;
};
constexpr PartName kPartNames[] = {
    {"street", kStreet},        {"street 2", kStreet2},    {"street 3", kStreet3},     {"address", kStreet},
    {"address 2", kStreet2},    {"city", kCity},           {"state", kRegion},         {"region", kRegion},
    {"postal code", kPostal},   {"zipcode", kPostal},      {"zip", kPostal},           {"zip code", kPostal},
    {"country", kCountry},      {"country/region", kCountry}, {"extended address", kExtended},
    {"po box", kPoBox},
};
constexpr const char* kAddressGroups[] = {"business", "home", "other", "work"};

std::string Lowered(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// "phone 3 - value" gives 3 and "value".
bool Numbered(std::string_view name, std::string_view word, uint16_t& n, std::string_view& rest) {
  if (name.substr(0, word.size()) != word) return false;
  name.remove_prefix(word.size());
  n = 0;
  size_t digits = 0;
  while (digits < name.size() && digits < 4 && name[digits] >= '0' && name[digits] <= '9')
    n = static_cast<uint16_t>(n * 10 + (name[digits++] - '0'));
  if (digits == 0 || name.substr(digits, 3) != " - ") return false;
  rest = name.substr(digits + 3);
  return true;
}

uint16_t GroupOf(const std::string& prefix, std::vector<std::string>& prefixes) {
  for (size_t i = 0; i < prefixes.size(); ++i)
    if (prefixes[i] == prefix) return static_cast<uint16_t>(i);
  prefixes.push_back(prefix);
  return static_cast<uint16_t>(prefixes.size() - 1);
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string Padded(std::string_view digits, size_t n) {
  std::string text(digits);
  if (text.size() < n) text.insert(0, n - text.size(), '0');
  return text;
}

void SetIfEmpty(ContactRecord& record, const char* name, std::string_view value, ImportTally& tally) {
  const ContactField& field = *ContactFieldNamed(name);
  if (!value.empty() && FieldValue(record, field).empty()) SetFieldValue(record, field, value, tally);
}

// A number with no field left for it.
void LosePhone(ImportTally& tally, const std::string& number) {
  tally.Ignore("phone");
  tally.Lose("phone", number, true);
}

}  // namespace

ColumnRole RoleOfColumn(std::string_view column, std::vector<std::string>& address_prefixes) {
  ColumnRole role;
  const std::string name = Lowered(column);
  if (const ContactField* field = ContactFieldNamed(name)) {
    role.kind = ColumnKind::Field;
    role.field = field;
    return role;
  }
  for (const Named& n : kNamed)
    if (name == n.name) {
      role.kind = n.kind;
      role.phone = n.phone;
      if (n.field != nullptr) role.field = ContactFieldNamed(n.field);
      return role;
    }
  uint16_t n = 0;
  std::string_view rest;
  if (Numbered(name, "phone ", n, rest)) {
    if (rest == "label" || rest == "type") role.kind = ColumnKind::PhoneLabel;
    if (rest == "value") role.kind = ColumnKind::PhoneValue;
    role.group = n;
    return role;
  }
  std::string prefix;
  std::string_view part_name;
  if (Numbered(name, "address ", n, rest)) {
    prefix = name.substr(0, name.size() - rest.size());
    part_name = rest;
  } else {
    for (const char* group : kAddressGroups) {
      const std::string_view g = group;
      if (name.size() > g.size() + 1 && name.compare(0, g.size(), g) == 0 && name[g.size()] == ' ') {
        prefix = g;
        part_name = std::string_view(name).substr(g.size() + 1);
      }
    }
  }
  if (prefix.empty()) return role;
  for (const PartName& p : kPartNames)
    if (part_name == p.name) {
      role.kind = ColumnKind::AddressPart;
      role.part = p.part;
      role.group = GroupOf(prefix, address_prefixes);
    }
  return role;
}

void RowParts::Clear() {
  if (!any) return;
  middle.clear();
  full_name.clear();
  note.clear();
  birth_year.clear();
  birth_month.clear();
  birth_day.clear();
  for (auto& address : addresses)
    for (auto& part : address) part.clear();
  phones.clear();
  for (auto& label : pair_labels) label.clear();
  for (auto& value : pair_values) value.clear();
  any = false;
}

void RowParts::Take(const ColumnRole& role, std::string_view value, ImportTally& tally, ContactRecord& record) {
  if (value.empty()) return;
  any = true;
  switch (role.kind) {
    case ColumnKind::MiddleName: middle.assign(value); break;
    case ColumnKind::FullName: full_name.assign(value); break;
    case ColumnKind::Note:
      if (!note.empty()) note += '\n';
      note += value;
      break;
    case ColumnKind::Date: SetFieldValue(record, *role.field, BookDate(value), tally); break;
    case ColumnKind::BirthYear: birth_year.assign(value); break;
    case ColumnKind::BirthMonth: birth_month.assign(value); break;
    case ColumnKind::BirthDay: birth_day.assign(value); break;
    case ColumnKind::AddressPart:
      if (addresses.size() <= role.group) addresses.resize(role.group + 1);
      addresses[role.group].resize(kParts);
      addresses[role.group][role.part].assign(value);
      break;
    case ColumnKind::Phone: phones.push_back({role.phone, std::string(value)}); break;
    case ColumnKind::PhoneLabel:
    case ColumnKind::PhoneValue: {
      auto& texts = role.kind == ColumnKind::PhoneLabel ? pair_labels : pair_values;
      if (texts.size() <= role.group) texts.resize(role.group + 1);
      texts[role.group].assign(value);
      break;
    }
    default: break;
  }
}

namespace {

// A labelled pair gives one number or several (" ::: " between them); "* Mobile" is the
// preferred one. They join the row's phones.
void PhonesOfPairs(RowParts& parts) {
  for (size_t i = 0; i < parts.pair_values.size(); ++i) {
    std::string_view values = parts.pair_values[i];
    if (values.empty()) continue;
    const std::string label = i < parts.pair_labels.size() ? Lowered(parts.pair_labels[i]) : std::string();
    PhoneKind kind = label.find("fax") != std::string::npos     ? PhoneKind::Fax
                     : label.find("pager") != std::string::npos ? PhoneKind::Other
                     : label.substr(0, 2) == "* "              ? PhoneKind::Preferred
                                                                : PhoneKind::Voice;
    while (!values.empty()) {
      const size_t more = values.find(" ::: ");
      parts.phones.push_back({kind, std::string(Trimmed(values.substr(0, more)))});
      values = more == std::string_view::npos ? std::string_view() : values.substr(more + 5);
      if (kind == PhoneKind::Preferred) kind = PhoneKind::Voice;
    }
  }
}

// The first fax to Fax, the voice numbers (the preferred one first) to the phone fields the
// row left empty; the rest are lost.
void SettlePhones(const RowParts& parts, ContactRecord& record, ImportTally& tally) {
  static const ContactField* const kPhones[] = {ContactFieldNamed("Phone1"), ContactFieldNamed("Phone2")};
  std::vector<const std::string*> voice;
  for (const RowParts::Phone& p : parts.phones) {
    if (p.number.empty()) continue;
    if (p.kind == PhoneKind::Fax) {
      if (FieldValue(record, *ContactFieldNamed("Fax")).empty())
        SetIfEmpty(record, "Fax", p.number, tally);
      else
        LosePhone(tally, p.number);
    } else if (p.kind == PhoneKind::Preferred) {
      voice.insert(voice.begin(), &p.number);
    } else if (p.kind == PhoneKind::Voice) {
      voice.push_back(&p.number);
    } else {
      LosePhone(tally, p.number);
    }
  }
  size_t next = 0;
  for (const ContactField* field : kPhones) {
    if (!FieldValue(record, *field).empty() || next == voice.size()) continue;
    SetFieldValue(record, *field, *voice[next++], tally);
  }
  for (; next < voice.size(); ++next) LosePhone(tally, *voice[next]);
}

// The middle name after the first; a full name split where the row gave no name of its own
// (and it is not the company's, nor a number, which is the phone of a row that has none).
void SettleNames(const RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (!parts.middle.empty()) {
    const std::string first = std::string(FieldValue(record, *ContactFieldNamed("First")));
    SetFieldValue(record, *ContactFieldNamed("First"), first.empty() ? parts.middle : first + " " + parts.middle, tally);
  }
  if (!parts.full_name.empty() && FieldValue(record, *ContactFieldNamed("First")).empty() &&
      FieldValue(record, *ContactFieldNamed("Last")).empty() &&
      parts.full_name != FieldValue(record, *ContactFieldNamed("Company"))) {
    if (IsPhoneNumberName(parts.full_name)) {
      SetIfEmpty(record, "Phone1", Trimmed(parts.full_name), tally);
      return;
    }
    std::string_view first, last;
    SplitPersonName(parts.full_name, first, last);
    SetIfEmpty(record, "First", first, tally);
    SetIfEmpty(record, "Last", last, tally);
  }
}

void SettleBirthDate(const RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (parts.birth_month.empty() || parts.birth_day.empty() || !AllDigits(parts.birth_month) ||
      !AllDigits(parts.birth_day))
    return;
  // Appended piece by piece: "/" + a temporary draws GCC 12's false -Wrestrict.
  std::string date = Padded(parts.birth_month, 2);
  date.append("/").append(Padded(parts.birth_day, 2));
  if (AllDigits(parts.birth_year)) date.append("/").append(Padded(parts.birth_year, 4));
  SetIfEmpty(record, "BirthDate", BookDate(date), tally);
}

// The first address with content, into the address fields the row left empty.
void SettleAddress(const RowParts& parts, ContactRecord& record, ImportTally& tally) {
  for (const auto& a : parts.addresses) {
    bool content = false;
    for (const std::string& part : a) content = content || !Trimmed(part).empty();
    if (!content) continue;
    const std::string_view street = Trimmed(a[kStreet]);
    const size_t line_end = street.find('\n');
    std::string second;
    auto add = [&second](std::string_view text) {
      text = Trimmed(text);
      if (text.empty()) return;
      if (!second.empty()) second += ", ";
      for (char c : text) second += c == '\n' ? ' ' : c;
    };
    if (line_end != std::string_view::npos) add(street.substr(line_end + 1));
    for (const Part p : {kStreet2, kStreet3, kExtended, kPoBox}) add(a[p]);
    SetIfEmpty(record, "Address1", Trimmed(street.substr(0, line_end)), tally);
    SetIfEmpty(record, "Address2", second, tally);
    SetIfEmpty(record, "City", Trimmed(a[kCity]), tally);
    if (FieldValue(record, *ContactFieldNamed("State")).empty()) SetRegion(record, Trimmed(a[kRegion]), tally);
    SetIfEmpty(record, "Zip", Trimmed(a[kPostal]), tally);
    SetIfEmpty(record, "Country", Trimmed(a[kCountry]), tally);
    return;
  }
}

void SettleNote(const RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (parts.note.empty()) return;
  std::vector<std::string_view> lines;
  std::string_view rest = parts.note;
  while (true) {
    const size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  SetNoteFields(record, WrapNote(lines, kNoteWidth), tally);
}

}  // namespace

void RowEnd(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (!parts.any) return;
  PhonesOfPairs(parts);
  SettlePhones(parts, record, tally);
  SettleNames(parts, record, tally);
  SettleBirthDate(parts, record, tally);
  SettleAddress(parts, record, tally);
  SettleNote(parts, record, tally);
}

std::string BookDate(std::string_view value) {
  value = Trimmed(value);
  // M/D/YYYY and M/D/YY as Outlook writes them, padded to the book's two-digit parts.
  std::string padded;
  const size_t slash = value.find('/');
  const size_t slash2 = slash == std::string_view::npos ? slash : value.find('/', slash + 1);
  if (slash != std::string_view::npos && slash2 != std::string_view::npos) {
    const std::string_view m = value.substr(0, slash), d = value.substr(slash + 1, slash2 - slash - 1),
                           y = value.substr(slash2 + 1);
    if (AllDigits(m) && AllDigits(d) && AllDigits(y) && m.size() <= 2 && d.size() <= 2) {
      if (std::stoi(std::string(m)) == 0 && std::stoi(std::string(d)) == 0) return {};
      padded = Padded(m, 2) + "/" + Padded(d, 2) + "/" + std::string(y);
      value = padded;
    }
  }
  const VCardBirthDay date = BirthDateToVCard(value, DosGetDate().year);
  if (date.is_text) return std::string(value);
  return BirthDateFromVCard(date.value, 0);
}

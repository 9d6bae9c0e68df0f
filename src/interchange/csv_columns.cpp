/*
 * Decides what a column of a CSV file holds from its name alone, and what types or label a phone,
 * address or e-mail label stands for. RoleOfColumn lowers the name and tries the record's own
 * field names, a fixed table of other programs' names, numbered label and value pairs, and last
 * the parts of an address group; the first that fits settles the role. Address groups are numbered
 * by their place in a list the caller owns, so the columns of one file must share that list. The
 * tables are constant, and no other state is kept between calls.
 */
#include "interchange/csv_columns.h"

#include "text/text_helpers.h"

namespace {

// One known column name and the role it gives. The trailing members have defaults, so an entry
// that needs a late one must fill those before it: "web page 1" passes nullptr and kVoice merely
// to reach its types, and its phone kind means nothing.
struct Named {
  const char* name;  // lower case
  ColumnKind kind;
  // The record's field, by its own name, for the Field and Date kinds; it is looked up when a
  // column matches.
  const char* field = nullptr;
  PhoneKind phone = PhoneKind::Voice;
  // Ready for a TYPE parameter, several joined by commas, as in "work,fax".
  const char* types = nullptr;
  // Used where no type is given, as "Car" for a car phone.
  const char* label = nullptr;
  bool pref = false;
};

constexpr ColumnKind kPhone = ColumnKind::Phone;
constexpr PhoneKind kVoice = PhoneKind::Voice, kFax = PhoneKind::Fax, kSecondary = PhoneKind::Secondary;

// Other programs' names of a field, a name's parts, dates, phones, and of what the card alone
// keeps.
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
    {"primary phone", kPhone, nullptr, PhoneKind::Preferred},
    {"home phone", kPhone, nullptr, kVoice, "home"},
    {"home phone 2", kPhone, nullptr, kVoice, "home"},
    {"mobile phone", kPhone, nullptr, kVoice, "cell"},
    {"mobile number", kPhone, nullptr, kVoice, "cell"},
    {"cell phone", kPhone, nullptr, kVoice, "cell"},
    {"business phone", kPhone, nullptr, kVoice, "work"},
    {"business phone 2", kPhone, nullptr, kVoice, "work"},
    {"work phone", kPhone, nullptr, kVoice, "work"},
    {"company main phone", kPhone, nullptr, kVoice, "work"},
    {"other phone", kPhone},
    {"car phone", kPhone, nullptr, kVoice, nullptr, "Car"},
    {"business fax", kPhone, nullptr, kFax, "work,fax"},
    {"home fax", kPhone, nullptr, kFax, "home,fax"},
    {"other fax", kPhone, nullptr, kFax, "fax"},
    {"fax number", kPhone, nullptr, kFax, "fax"},
    {"fax", kPhone, nullptr, kFax, "fax"},
    {"pager", kPhone, nullptr, PhoneKind::Other, "pager"},
    {"pager number", kPhone, nullptr, PhoneKind::Other, "pager"},
    {"assistant's phone", kPhone, nullptr, kSecondary, nullptr, "Assistant"},
    {"callback", kPhone, nullptr, kSecondary, nullptr, "Callback"},
    {"isdn", kPhone, nullptr, kSecondary, "isdn"},
    {"radio phone", kPhone, nullptr, kSecondary, nullptr, "Radio"},
    {"tty/tdd phone", kPhone, nullptr, kSecondary, "textphone"},
    {"telex", kPhone, nullptr, kSecondary, nullptr, "Telex"},
    {"e-mail address", ColumnKind::Email},           {"e-mail 2 address", ColumnKind::Email},
    {"e-mail 3 address", ColumnKind::Email},         {"e-mail", ColumnKind::Email},
    {"email", ColumnKind::Email},                    {"email address", ColumnKind::Email},
    {"primary email", ColumnKind::Email, nullptr, kVoice, nullptr, nullptr, true},
    {"secondary email", ColumnKind::Email},
    {"web page", ColumnKind::WebPage},               {"website", ColumnKind::WebPage},
    {"web page 1", ColumnKind::WebPage, nullptr, kVoice, "work"},
    {"web page 2", ColumnKind::WebPage, nullptr, kVoice, "home"},
    {"personal web page", ColumnKind::WebPage, nullptr, kVoice, "home"},
    {"business web page", ColumnKind::WebPage, nullptr, kVoice, "work"},
    {"nickname", ColumnKind::Nickname},              {"categories", ColumnKind::Groups},
    {"group membership", ColumnKind::Groups},        {"labels", ColumnKind::Groups},
    {"job title", ColumnKind::JobTitle},             {"organization title", ColumnKind::JobTitle},
    {"organization 1 - title", ColumnKind::JobTitle},
    // Outlook's Title is the name's prefix ("Dr."); its Job Title the title.
    {"title", ColumnKind::NamePrefix},               {"name prefix", ColumnKind::NamePrefix},
    {"suffix", ColumnKind::NameSuffix},              {"name suffix", ColumnKind::NameSuffix},
    {"gender", ColumnKind::Gender},                  {"photo", ColumnKind::Photo},
};

// The parts of an address by the end of a column's name, after a group's name ("Business",
// "Home Address", "Address 1 -").
struct PartName {
  // Compared with the whole rest of the column name, so it must be lower case. Several names may
  // give one part: "home street" and "home address" are both the first street line.
  const char* name;
  AddressPartAt part;
};
constexpr PartName kPartNames[] = {
    {"street", kPartStreet},       {"street 2", kPartStreet2},    {"street 3", kPartStreet3},
    {"address", kPartStreet},      {"address 2", kPartStreet2},   {"city", kPartCity},
    {"state", kPartRegion},        {"region", kPartRegion},       {"postal code", kPartPostal},
    {"zipcode", kPartPostal},      {"zip", kPartPostal},          {"zip code", kPartPostal},
    {"country", kPartCountry},     {"country/region", kPartCountry}, {"extended address", kPartExtended},
    {"po box", kPartPoBox},        {"address po box", kPartPoBox},
};
// Each is matched with a space after it. Groups of the form "address 1 - " are recognised by their
// number and need no entry here.
constexpr const char* kAddressGroups[] = {"business", "home", "other", "work"};

// Values that say nothing, as the formats document them: Outlook writes them in every row.
struct DefaultValue {
  const char* column;  // lower case
  const char* value;   // case ignored
};
constexpr DefaultValue kDefaultValues[] = {
    {"gender", "unspecified"}, {"priority", "normal"},   {"sensitivity", "normal"},   {"private", "false"},
    {"e-mail type", "smtp"},   {"e-mail 2 type", "smtp"}, {"e-mail 3 type", "smtp"},
};

// Trims spaces, not tabs or line breaks, and lowers ASCII letters only; other bytes, such as those
// of UTF-8 letters, stay as they are. The tables here are matched exactly against its result.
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
  // The word carries its own trailing space, so "phone1 label" does not match "phone ".
  if (name.substr(0, word.size()) != word) return false;
  name.remove_prefix(word.size());
  n = 0;
  size_t digits = 0;
  // At most four digits are read, so n stays within 9999 and fits 16 bits. A fifth digit then
  // stands where " - " must be, and the name is refused.
  while (digits < name.size() && digits < 4 && name[digits] >= '0' && name[digits] <= '9')
    n = static_cast<uint16_t>(n * 10 + (name[digits++] - '0'));
  if (digits == 0 || name.substr(digits, 3) != " - ") return false;
  // A view into the caller's name, valid only as long as that text is.
  rest = name.substr(digits + 3);
  return true;
}

// Gives the prefix's index, adding it when new, so groups count from 0 in the order their first
// columns appear. With "home city", "business city", "home zip" the groups are 0, 1, 0.
uint16_t GroupOf(const std::string& prefix, std::vector<std::string>& prefixes) {
  for (size_t i = 0; i < prefixes.size(); ++i)
    if (prefixes[i] == prefix) return static_cast<uint16_t>(i);
  prefixes.push_back(prefix);
  return static_cast<uint16_t>(prefixes.size() - 1);
}

// A labelled pair's column: "phone 1 - label", "e-mail 2 - value", "website 1 - type".
bool PairColumn(std::string_view name, ColumnRole& role) {
  struct Pair {
    const char* word;
    ColumnKind label, value;
  };
  static constexpr Pair kPairs[] = {{"phone ", ColumnKind::PhoneLabel, ColumnKind::PhoneValue},
                                    {"e-mail ", ColumnKind::EmailLabel, ColumnKind::EmailValue},
                                    {"website ", ColumnKind::WebLabel, ColumnKind::WebValue}};
  for (const Pair& pair : kPairs) {
    uint16_t n = 0;
    std::string_view rest;
    if (!Numbered(name, pair.word, n, rest)) continue;
    // Another ending leaves the kind as it was, yet the name still counts as a pair's, so no
    // address is sought in it.
    if (rest == "label" || rest == "type") role.kind = pair.label;
    if (rest == "value") role.kind = pair.value;
    // The number as the column writes it, not an index as for addresses. "phone 2 - label" and
    // "phone 2 - value" meet through it, while "e-mail 2 - value" is told apart by its kind.
    role.group = n;
    return true;
  }
  return false;
}

// An address group's column: "home city", "address 1 - street", "address 1 - type".
void AddressColumn(const std::string& name, std::vector<std::string>& address_prefixes, ColumnRole& role) {
  uint16_t n = 0;
  std::string prefix;
  std::string_view rest, part_name;
  if (Numbered(name, "address ", n, rest)) {
    // Keeps the number and the separator: "address 1 - street" has 18 characters and its rest 6,
    // so the prefix is the first 12, "address 1 - ". Each numbered address is thus a group of its
    // own.
    prefix = name.substr(0, name.size() - rest.size());
    part_name = rest;
  } else {
    for (const char* group : kAddressGroups) {
      const std::string_view g = group;
      // The length test asks for at least one character after the space and keeps the index in
      // range; the space test keeps "homework" from being read as "home".
      if (name.size() > g.size() + 1 && name.compare(0, g.size(), g) == 0 && name[g.size()] == ' ') {
        prefix = g;
        part_name = std::string_view(name).substr(g.size() + 1);
      }
    }
  }
  if (prefix.empty()) return;
  if (part_name == "type" || part_name == "label" || part_name == "formatted") {
    role.kind = part_name == "formatted" ? ColumnKind::AddressFormatted : ColumnKind::AddressLabel;
    role.group = GroupOf(prefix, address_prefixes);
    return;
  }
  for (const PartName& p : kPartNames)
    if (part_name == p.name) {
      role.kind = ColumnKind::AddressPart;
      role.part = p.part;
      // The group is added only once the part is known, so a column such as "home color" leaves
      // the list unchanged.
      role.group = GroupOf(prefix, address_prefixes);
    }
}

}  // namespace

// Columns should be passed in file order with the same address_prefixes, since the group numbers
// in the roles are indexes into it. A name nothing matches returns the role with its default kind.
ColumnRole RoleOfColumn(std::string_view column, std::vector<std::string>& address_prefixes) {
  ColumnRole role;
  const std::string name = Lowered(column);
  // The record's own names come first, so they win over an entry of the same name in the table
  // below.
  if (const ContactField* field = ContactFieldNamed(name)) {
    role.kind = ColumnKind::Field;
    role.field = field;
    return role;
  }
  for (const Named& n : kNamed)
    if (name == n.name) {
      role.kind = n.kind;
      role.phone = n.phone;
      role.types = n.types;
      role.label = n.label;
      // A preferred phone is marked by its phone kind, a preferred e-mail by the entry's own flag;
      // both end in the same role flag.
      role.pref = n.pref || n.phone == PhoneKind::Preferred;
      if (n.field != nullptr) role.field = ContactFieldNamed(n.field);
      return role;
    }
  // qvl's own export labels its two phones.
  if (name == "phone1 label" || name == "phone2 label") {
    role.kind = ColumnKind::FieldPhoneLabel;
    // The character after "phone" is the digit. The group counts from 0, as the card writer's
    // index into the phone field labels does.
    role.group = name[5] == '1' ? 0 : 1;
    return role;
  }
  if (!PairColumn(name, role)) AddressColumn(name, address_prefixes, role);
  return role;
}

// Gives nullptr for a column with no such value. The comparison with the row's value is left to
// the caller, who must ignore case.
const char* DefaultColumnValue(std::string_view column) {
  const std::string name = Lowered(column);
  for (const DefaultValue& d : kDefaultValues)
    if (name == d.column) return d.value;
  return nullptr;
}

// Either every word is known and the types are set, or the whole label is kept and no types are.
// "Home Fax" gives "home,fax"; "Beach Home" gives the label "Beach Home" alone; "Other" or an
// empty label gives neither. The value and the preferred flag are not touched, even by the word
// "pref".
void TypesOfLabel(std::string_view label, TypedValue& typed) {
  struct Word {
    const char* word;
    const char* type;  // nullptr: says nothing
  };
  static constexpr Word kWords[] = {{"mobile", "cell"}, {"cell", "cell"},     {"home", "home"},   {"work", "work"},
                                    {"business", "work"}, {"fax", "fax"},      {"pager", "pager"}, {"voice", nullptr},
                                    {"other", nullptr},   {"internet", nullptr}, {"pref", nullptr}};
  typed.types.clear();
  typed.label.clear();
  std::string_view rest = label;
  while (!rest.empty()) {
    const size_t end = std::min(rest.find_first_of(" ,"), rest.size());
    const std::string_view word = rest.substr(0, end);
    // Steps over the separator too, except at the end where there is none. Two separators in a
    // row, as in "home, fax", give an empty word, which is skipped.
    rest.remove_prefix(end == rest.size() ? end : end + 1);
    if (word.empty()) continue;
    const Word* known = nullptr;
    for (const Word& w : kWords)
      if (SameText(word, w.word)) known = &w;
    if (known == nullptr) {
      // Drops the types earlier words gave, so a label is not half told by types.
      typed.types.clear();
      typed.label.assign(label);
      return;
    }
    // Two words of one type add it once: "Work Business" gives "work". The search is for a
    // substring, which holds while no type in the table is contained in another.
    if (known->type != nullptr && typed.types.find(known->type) == std::string::npos)
      typed.types.append(typed.types.empty() ? "" : ",").append(known->type);
  }
}

// A CSV row's values put into its record: names, phones, the address and the note settled at
// the row's end, and what the record holds only in part kept for the card.
#include <algorithm>
#include <functional>

#include "interchange/csv_columns.h"
#include "interchange/field_fitting.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "platform/clock.h"
#include "text/text_helpers.h"

namespace {

constexpr size_t kNoteWidth = 60;

std::string_view Trimmed(std::string_view text) { return TrimmedValue(text); }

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

const ContactField& FieldOf(const char* name) { return *ContactFieldNamed(name); }
// The fields by name, found once: a row asks for them field by field.
const ContactField& kFirstField = FieldOf("First");
const ContactField& kLastField = FieldOf("Last");
const ContactField& kCompanyField = FieldOf("Company");
const ContactField& kStateField = FieldOf("State");
const ContactField& kNote1Field = FieldOf("Note1");
const ContactField* const kNoteFields[] = {&kNote1Field, &FieldOf("Note2"), &FieldOf("Note3"), &FieldOf("Note4")};
const ContactField& kBirthDateField = FieldOf("BirthDate");
const ContactField* const kPhoneFields[] = {&FieldOf("Phone1"), &FieldOf("Phone2"), &FieldOf("Fax")};
const ContactField* const kAddressFields[] = {&FieldOf("Address1"), &FieldOf("Address2"), &FieldOf("City"),
                                              &FieldOf("Zip"), &FieldOf("Country")};

size_t FieldIndex(const ContactField& field) { return static_cast<size_t>(&field - kContactFields); }

// A UTF-8 text (checked when the row was read) in code page 437, its letters outside it the
// nearest ones, counted and reported; false when some were.
bool AsCp437(std::string_view utf8, std::string& cp437, ImportTally& tally) {
  cp437.clear();
  const int64_t replaced = tally.replaced, near_letters = tally.near_letters;
  AppendAsCp437(cp437, utf8, Charset::Utf8, tally.replaced, &tally.near_letters);
  if (tally.replaced != replaced) tally.Lose("characters without a code page 437 byte", utf8, false);
  if (tally.near_letters != near_letters) tally.Lose(kNearLettersLoss, utf8, false);
  if (tally.replaced + tally.near_letters == replaced + near_letters) return true;
  tally.letter_contacts.Note(tally.current);
  return false;
}

// Keeps a field's text as the row gave it, its line breaks and tabs blanks as in the record (a
// note's line breaks, of the whole note, as line breaks): read back from the card, it gives
// the record's text again.
void KeepOriginal(RowParts& parts, const ContactField& field, std::string_view utf8, bool whole_note = false) {
  const size_t at = FieldIndex(field);
  std::string& original = parts.originals[at];
  original.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (whole_note && c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    if (c == '\t' || c == '\r' || (c == '\n' && !whole_note)) c = ' ';
    original += c;
  }
  parts.partial |= uint32_t{1} << at;
  parts.for_card = true;
}

void SetIfEmpty(ContactRecord& record, const ContactField& field, std::string_view value, ImportTally& tally,
                RowParts& parts) {
  if (!value.empty() && FieldValue(record, field).empty()) SetFieldFromUtf8(record, field, value, tally, parts);
}

// A number with no field left for it: on the card, where one is kept.
void LosePhone(ImportTally& tally, const std::string& number, RowParts& parts) {
  tally.Ignore(tally.on_card ? "TEL" : "phone");
  tally.Lose("phone", number, false);
  parts.for_card = true;
}

// The groups of a list: " ::: " or ";" between them; Google's group of every contact is none.
void TakeGroups(std::string_view value, std::vector<std::string>& groups) {
  while (!value.empty()) {
    const size_t triple = value.find(" ::: "), semicolon = value.find(';');
    const size_t end = std::min(triple, semicolon);
    std::string_view group = Trimmed(value.substr(0, end));
    value = end == std::string_view::npos ? std::string_view() : value.substr(end + (end == triple ? 5 : 1));
    if (SameText(group, "* myContacts") || SameText(group, "* My Contacts") || group.empty()) continue;
    if (group.substr(0, 2) == "* ") group.remove_prefix(2);
    groups.emplace_back(group);
  }
}

}  // namespace

std::string_view TrimmedValue(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

void SetFieldFromUtf8(ContactRecord& record, const ContactField& field, std::string_view utf8, ImportTally& tally,
                      RowParts& parts) {
  const int64_t cuts = tally.cut_fields;
  bool whole = true;
  if (PlainAscii(utf8)) {
    SetFieldValue(record, field, utf8, tally);
  } else {
    std::string cp437;
    whole = AsCp437(utf8, cp437, tally);
    SetFieldValue(record, field, cp437, tally);
  }
  if (!whole || tally.cut_fields != cuts)
    KeepOriginal(parts, field, utf8);
  else  // a text the field took whole in place of one it did not
    parts.partial &= ~(uint32_t{1} << FieldIndex(field));
}

void SetRegionFromUtf8(ContactRecord& record, std::string_view utf8, ImportTally& tally, RowParts& parts) {
  const int64_t long_regions = tally.long_regions, cuts = tally.cut_fields;
  std::string cp437;
  const bool whole = PlainAscii(utf8) ? (cp437.assign(utf8), true) : AsCp437(utf8, cp437, tally);
  SetRegion(record, cp437, tally);
  if (!whole || tally.long_regions != long_regions || tally.cut_fields != cuts)
    KeepOriginal(parts, kStateField, Trimmed(utf8));
  else
    parts.partial &= ~(uint32_t{1} << FieldIndex(kStateField));
}

bool RowParts::AddressGiven(size_t group) const {
  if (group >= addresses.size()) return false;
  for (const std::string& part : addresses[group])
    if (!Trimmed(part).empty()) return true;
  return false;
}

std::string RowParts::FieldText(const ContactRecord& record, const ContactField& field) const {
  if ((partial >> FieldIndex(field) & 1) != 0) return originals[FieldIndex(field)];
  std::string utf8;
  AppendCp437AsUtf8(utf8, FieldValue(record, field));
  return utf8;
}

void RowParts::Clear() {
  if (any) {
    middle.clear();
    full_name.clear();
    note.clear();
    birth_year.clear();
    birth_month.clear();
    birth_day.clear();
    for (auto& address : addresses)
      for (auto& part : address) part.clear();
    for (std::string& label : address_labels) label.clear();
    phones.clear();
    for (Pairs* pairs : {&phone_pairs, &email_pairs, &web_pairs}) {
      for (auto& label : pairs->labels) label.clear();
      for (auto& value : pairs->values) value.clear();
    }
    any = false;
  }
  placed[0] = placed[1] = placed[2] = -1;
  record_address = -1;
  if (!for_card) return;
  emails.count = web_pages.count = 0;
  phone_field_labels[0].clear();
  phone_field_labels[1].clear();
  for (std::string* text : {&nickname, &job_title, &prefix, &suffix, &gender, &photo}) text->clear();
  groups.clear();
  for (std::string& text : formatted) text.clear();
  others.clear();
  for (size_t i = 0; i < kContactFieldCount; ++i)
    if ((partial >> i & 1) != 0) originals[i].clear();
  partial = 0;
  whole_note = false;
  for_card = false;
}

void RowParts::Take(const ColumnRole& role, std::string_view value, ImportTally& tally, ContactRecord& record) {
  if (value.empty()) return;
  any = true;
  auto at_group = [&role](std::vector<std::string>& texts) -> std::string& {
    if (texts.size() <= role.group) texts.resize(role.group + 1);
    return texts[role.group];
  };
  for_card = for_card || CardOnlyKind(role.kind);
  switch (role.kind) {
    case ColumnKind::MiddleName: middle.assign(value); break;
    case ColumnKind::FullName: full_name.assign(value); break;
    case ColumnKind::Note:
      if (!note.empty()) note += '\n';
      note += value;
      break;
    case ColumnKind::Date: SetFieldFromUtf8(record, *role.field, BookDate(value), tally, *this); break;
    case ColumnKind::BirthYear: birth_year.assign(value); break;
    case ColumnKind::BirthMonth: birth_month.assign(value); break;
    case ColumnKind::BirthDay: birth_day.assign(value); break;
    case ColumnKind::AddressPart:
      if (addresses.size() <= role.group) addresses.resize(role.group + 1);
      addresses[role.group].resize(kAddressParts);
      addresses[role.group][role.part].assign(value);
      break;
    case ColumnKind::Phone:
      phones.push_back({role.phone, {std::string(value), role.types ? role.types : "", role.label ? role.label : "",
                                     role.pref}});
      break;
    case ColumnKind::PhoneLabel: at_group(phone_pairs.labels).assign(value); break;
    case ColumnKind::PhoneValue: at_group(phone_pairs.values).assign(value); break;
    case ColumnKind::EmailLabel: at_group(email_pairs.labels).assign(value); break;
    case ColumnKind::EmailValue: at_group(email_pairs.values).assign(value); break;
    case ColumnKind::WebLabel: at_group(web_pairs.labels).assign(value); break;
    case ColumnKind::WebValue: at_group(web_pairs.values).assign(value); break;
    case ColumnKind::FieldPhoneLabel: phone_field_labels[role.group % 2].assign(value); break;
    case ColumnKind::AddressLabel: at_group(address_labels).assign(value); break;
    case ColumnKind::AddressFormatted: at_group(formatted).assign(value); break;
    case ColumnKind::Email:
    case ColumnKind::WebPage:
    {
      TypedValue& typed = (role.kind == ColumnKind::Email ? emails : web_pages).Add();
      typed.value.assign(value);
      if (role.types != nullptr) typed.types.assign(role.types);
      typed.pref = role.pref;
      break;
    }
    case ColumnKind::Nickname: nickname.assign(value); break;
    case ColumnKind::Groups: TakeGroups(value, groups); break;
    case ColumnKind::JobTitle: job_title.assign(value); break;
    case ColumnKind::NamePrefix: prefix.assign(value); break;
    case ColumnKind::NameSuffix: suffix.assign(value); break;
    case ColumnKind::Gender: gender.assign(value); break;
    case ColumnKind::Photo: photo.assign(value); break;
    default: break;
  }
}

namespace {

// Labelled pairs give one value or several (" ::: " between them); "* Mobile" is the preferred
// one. Their phones join the row's phones, their addresses and pages the card's.
void TakePairs(const RowParts::Pairs& pairs, const std::function<void(TypedValue&&)>& take) {
  for (size_t i = 0; i < pairs.values.size(); ++i) {
    std::string_view values = pairs.values[i];
    if (values.empty()) continue;
    std::string_view label = i < pairs.labels.size() ? std::string_view(pairs.labels[i]) : std::string_view();
    TypedValue typed;
    typed.pref = label.substr(0, 2) == "* ";
    if (typed.pref) label.remove_prefix(2);
    TypesOfLabel(label, typed);
    while (!values.empty()) {
      const size_t more = values.find(" ::: ");
      typed.value.assign(Trimmed(values.substr(0, more)));
      values = more == std::string_view::npos ? std::string_view() : values.substr(more + 5);
      take(TypedValue(typed));
      typed.pref = false;
    }
  }
}

void SettlePairs(RowParts& parts) {
  const auto lower_has = [](const TypedValue& t, const char* word) {
    std::string text = t.types + " " + t.label;
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text.find(word) != std::string::npos;
  };
  TakePairs(parts.phone_pairs, [&](TypedValue&& t) {
    const PhoneKind kind = lower_has(t, "fax")     ? PhoneKind::Fax
                           : lower_has(t, "pager") ? PhoneKind::Other
                           : t.pref                ? PhoneKind::Preferred
                                                   : PhoneKind::Voice;
    // The card's type keeps a fax a fax and a pager a pager, whatever its label.
    if (kind == PhoneKind::Fax && t.types.find("fax") == std::string::npos) t.types += t.types.empty() ? "fax" : ",fax";
    if (kind == PhoneKind::Other && t.types.find("pager") == std::string::npos)
      t.types += t.types.empty() ? "pager" : ",pager";
    parts.phones.push_back({kind, std::move(t)});
  });
  TakePairs(parts.email_pairs, [&](TypedValue&& t) {
    parts.emails.Add() = std::move(t);
    parts.for_card = true;
  });
  TakePairs(parts.web_pairs, [&](TypedValue&& t) {
    parts.web_pages.Add() = std::move(t);
    parts.for_card = true;
  });
}

// The first fax to Fax, the voice numbers (the preferred one first, another person's line
// last) to the phone fields the row left empty; the rest go on the card.
void SettlePhones(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  std::vector<int> voice, secondary;
  for (size_t i = 0; i < parts.phones.size(); ++i) {
    const RowParts::Phone& p = parts.phones[i];
    if (p.number.value.empty()) continue;
    if (p.kind == PhoneKind::Fax) {
      if (FieldValue(record, *kPhoneFields[2]).empty()) {
        SetFieldFromUtf8(record, *kPhoneFields[2], p.number.value, tally, parts);
        parts.placed[2] = static_cast<int>(i);
      } else {
        LosePhone(tally, p.number.value, parts);
      }
    } else if (p.kind == PhoneKind::Preferred) {
      voice.insert(voice.begin(), static_cast<int>(i));
    } else if (p.kind == PhoneKind::Voice) {
      voice.push_back(static_cast<int>(i));
    } else if (p.kind == PhoneKind::Secondary) {
      secondary.push_back(static_cast<int>(i));
    } else {
      LosePhone(tally, p.number.value, parts);
    }
  }
  voice.insert(voice.end(), secondary.begin(), secondary.end());
  size_t next = 0;
  for (size_t k = 0; k < 2; ++k) {
    if (!FieldValue(record, *kPhoneFields[k]).empty() || next == voice.size()) continue;
    parts.placed[k] = voice[next];
    SetFieldFromUtf8(record, *kPhoneFields[k], parts.phones[voice[next++]].number.value, tally, parts);
  }
  for (; next < voice.size(); ++next) LosePhone(tally, parts.phones[voice[next]].number.value, parts);
  // A phone's type is more than the record shows.
  for (const int at : parts.placed)
    if (at >= 0 && (!parts.phones[at].number.types.empty() || !parts.phones[at].number.label.empty()))
      parts.for_card = true;
}

// The middle name after the first; a full name split where the row gave no name of its own
// (and it is not the company's, nor a number, which is the phone of a row that has none).
void SettleNames(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (!parts.middle.empty()) {
    const std::string first = parts.FieldText(record, kFirstField);
    SetFieldFromUtf8(record, kFirstField, first.empty() ? parts.middle : first + " " + parts.middle, tally, parts);
  }
  if (parts.full_name.empty()) return;
  if (FieldValue(record, kFirstField).empty() && FieldValue(record, kLastField).empty() &&
      parts.full_name != parts.FieldText(record, kCompanyField)) {
    if (IsPhoneNumberName(parts.full_name)) {
      SetIfEmpty(record, *kPhoneFields[0], Trimmed(parts.full_name), tally, parts);
      parts.full_name.clear();  // no name for the card either
      return;
    }
    std::string_view first, last;
    SplitPersonName(parts.full_name, first, last);
    SetIfEmpty(record, kFirstField, first, tally, parts);
    SetIfEmpty(record, kLastField, last, tally, parts);
  }
}

void SettleBirthDate(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (parts.birth_month.empty() || parts.birth_day.empty() || !AllDigits(parts.birth_month) ||
      !AllDigits(parts.birth_day))
    return;
  // Appended piece by piece: "/" + a temporary draws GCC 12's false -Wrestrict.
  std::string date = Padded(parts.birth_month, 2);
  date.append("/").append(Padded(parts.birth_day, 2));
  if (AllDigits(parts.birth_year)) date.append("/").append(Padded(parts.birth_year, 4));
  SetIfEmpty(record, kBirthDateField, BookDate(date), tally, parts);
}

// The first address with content, into the address fields the row left empty; the others
// go on the card.
void SettleAddress(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  for (size_t g = 0; g < parts.addresses.size(); ++g) {
    const auto& a = parts.addresses[g];
    if (!parts.AddressGiven(g)) continue;
    if (parts.record_address >= 0) {
      tally.Ignore(tally.on_card ? "ADR" : "address");
      if (tally.keep_losses) {
        std::string text;
        for (const std::string& part : a)
          if (!Trimmed(part).empty()) text.append(text.empty() ? "" : ", ").append(Trimmed(part));
        tally.Lose("address", text, false);
      }
      parts.for_card = true;
      continue;
    }
    parts.record_address = static_cast<int>(g);
    const std::string_view street = Trimmed(a[kPartStreet]);
    const size_t line_end = street.find('\n');
    std::string second;
    auto add = [&second](std::string_view text) {
      text = Trimmed(text);
      if (text.empty()) return;
      if (!second.empty()) second += ", ";
      for (char c : text) second += c == '\n' ? ' ' : c;
    };
    if (line_end != std::string_view::npos) add(street.substr(line_end + 1));
    for (const AddressPartAt p : {kPartStreet2, kPartStreet3, kPartExtended, kPartPoBox}) add(a[p]);
    SetIfEmpty(record, *kAddressFields[0], Trimmed(street.substr(0, line_end)), tally, parts);
    SetIfEmpty(record, *kAddressFields[1], second, tally, parts);
    SetIfEmpty(record, *kAddressFields[2], Trimmed(a[kPartCity]), tally, parts);
    if (FieldValue(record, kStateField).empty()) SetRegionFromUtf8(record, Trimmed(a[kPartRegion]), tally, parts);
    SetIfEmpty(record, *kAddressFields[3], Trimmed(a[kPartPostal]), tally, parts);
    SetIfEmpty(record, *kAddressFields[4], Trimmed(a[kPartCountry]), tally, parts);
    // The group's name or label is its type, which the record does not show.
    const std::string& group = parts.address_groups != nullptr && g < parts.address_groups->size()
                                   ? (*parts.address_groups)[g]
                                   : std::string();
    if (group == "home" || group == "work" || group == "business" ||
        (g < parts.address_labels.size() && !parts.address_labels[g].empty()))
      parts.for_card = true;
  }
}

void SettleNote(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (parts.note.empty()) return;
  // Each line in code page 437 on its own: the conversion makes a line break a blank.
  std::string cp437;
  bool whole = true;
  std::string_view rest = parts.note;
  std::vector<size_t> ends;
  std::string piece;
  while (true) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (PlainAscii(line)) {
      cp437 += line;
    } else {
      whole = AsCp437(line, piece, tally) && whole;
      cp437 += piece;
    }
    ends.push_back(cp437.size());
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::vector<std::string_view> lines;
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
    lines.push_back(std::string_view(cp437).substr(start, ends[i] - start));
  // Note lines given columns of their own stay beside the note: the card then has the record's.
  bool own_lines = false;
  for (const ContactField* field : kNoteFields) own_lines = own_lines || !FieldValue(record, *field).empty();
  const bool cut = SetNoteFields(record, WrapNote(lines, kNoteWidth), tally);
  if ((!whole || cut) && !own_lines) {
    KeepOriginal(parts, kNote1Field, parts.note, true);
    parts.whole_note = true;
  }
}

}  // namespace

void RowEnd(RowParts& parts, ContactRecord& record, ImportTally& tally) {
  if (!parts.any) return;
  SettlePairs(parts);
  SettlePhones(parts, record, tally);
  SettleNames(parts, record, tally);
  SettleBirthDate(parts, record, tally);
  SettleAddress(parts, record, tally);
  SettleNote(parts, record, tally);
  // A row of an e-mail address alone (a mail program's collected address) is named by it, not
  // left out as empty: the address is all there is to find the contact by.
  if (parts.emails.count > 0 && !RecordHasText(record))
    SetFieldFromUtf8(record, kLastField, parts.emails.values[0].value, tally, parts);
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

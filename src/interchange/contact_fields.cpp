/*
 * Builds the table that gives each field of the contact record its name, offset and capacity, and
 * holds the import steps that lean on it. Values that fit are set inline in the header; longer
 * ones come to SetCutFieldValue, which cuts and counts them. The counting goes by the tally's
 * current record, so that has to name the record being read before its values are set.
 */
#include "interchange/contact_fields.h"

#include <cstring>

#include "text/text_helpers.h"

namespace {

// The pointer is null and never read: it only lets the compiler deduce N, the capacity, from the
// member's type.
template <size_t N>
constexpr ContactField Field(const char* name, size_t offset, const ShortString<N>*) {
  return {name, offset, N};
}

#define QVL_FIELD(f) Field(#f, offsetof(ContactRecord, f), static_cast<decltype(ContactRecord::f)*>(nullptr))

}  // namespace

const ContactField kContactFields[kContactFieldCount] = {
    QVL_FIELD(RecordNo), QVL_FIELD(First),     QVL_FIELD(Last),      QVL_FIELD(Company),
    QVL_FIELD(Address1), QVL_FIELD(Address2),  QVL_FIELD(City),      QVL_FIELD(State),
    QVL_FIELD(Zip),      QVL_FIELD(Country),   QVL_FIELD(Phone1),    QVL_FIELD(Phone2),
    QVL_FIELD(Fax),      QVL_FIELD(Note1),     QVL_FIELD(Note2),     QVL_FIELD(Note3),
    QVL_FIELD(Note4),    QVL_FIELD(BirthDate), QVL_FIELD(OtherDate), QVL_FIELD(ContactDate),
};

#undef QVL_FIELD

const ContactField* ContactFieldNamed(std::string_view name) {
  for (const ContactField& field : kContactFields)
    if (SameText(field.name, name)) return &field;
  return nullptr;
}

ContactFormat FormatForFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "lists.csv/book" is taken as
  // vCard.
  if (dot != std::string::npos && name.find('/', dot) == std::string::npos) {
    if (SameText(std::string_view(name).substr(dot + 1), "CSV")) return ContactFormat::Csv;
  }
  return ContactFormat::VCard;
}

// ignored, ignored_contacts and ignored_at grow together, so one position serves the first two and
// stays valid for IgnoreAt.
size_t ImportTally::Ignore(std::string_view name) {
  if (const auto at = ignored_at.find(name); at != ignored_at.end()) {
    IgnoreAt(at->second);
    return at->second;
  }
  ignored_at.emplace(std::string(name), ignored.size());
  ignored.emplace_back(std::string(name), 1);
  ignored_contacts.emplace_back().Note(current);
  return ignored.size() - 1;
}

void ImportTally::DropLosses(size_t record) {
  while (!losses.empty() && losses.back().record == record) losses.pop_back();
  // Forgetting the record as last met lets the next one, should it take the same index, be counted
  // again.
  auto unnote = [record](ContactCount& c) {
    if (c.last != record) return;
    --c.contacts;
    c.last = ~size_t{0};
  };
  for (ContactCount& c : ignored_contacts) unnote(c);
  for (ContactCount* c : {&cut_field_contacts, &letter_contacts, &long_region_contacts}) unnote(*c);
}

void SetCutFieldValue(ContactRecord& record, const ContactField& field, std::string_view cp437,
                      ImportTally& tally) {
  ++tally.cut_fields;
  tally.cut_field_contacts.Note(tally.current);
  // The loss keeps the whole value, not the part that fits.
  if (tally.keep_losses) tally.Lose(std::string(field.name) + " cut", cp437, true);
  SetFittingFieldValue(record, field, cp437.substr(0, field.capacity));
}

// RecordNo is in the table too, so a record with nothing but a number counts as having text.
bool RecordHasText(const ContactRecord& record) {
  for (const ContactField& field : kContactFields)
    if (!FieldValue(record, field).empty()) return true;
  return false;
}

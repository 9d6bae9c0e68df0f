#pragma once
// What the columns of a CSV file mean: qvl's own field names, and the headers that the CSV
// exports of other address books write (names and phones by label, addresses in groups of
// parts, dates in their own forms, e-mail addresses, web pages, groups). A row's values are
// given column by column, as UTF-8, and then put into the record at its end, where the
// phones, the address and the note are settled; what the record cannot hold stays in the
// row's parts for the card kept beside it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"

enum class ColumnKind : uint8_t {
  None, Field, MiddleName, FullName, Note, Date, BirthYear, BirthMonth, BirthDay, AddressPart, Phone,
  PhoneLabel, PhoneValue,
  // No field takes these: they go on the card only.
  FieldPhoneLabel, AddressLabel, AddressFormatted, Email, EmailLabel, EmailValue, WebPage, WebLabel, WebValue,
  Nickname, Groups, JobTitle, NamePrefix, NameSuffix, Gender, Photo
};
enum class PhoneKind : uint8_t {
  Voice, Preferred, Fax,
  Secondary,  // another person's line or a service's (an assistant's, a callback): after the voice ones
  Other       // never a phone field's (a pager)
};

struct ColumnRole {
  ColumnKind kind = ColumnKind::None;
  const ContactField* field = nullptr;  // Field and Date
  uint8_t part = 0;                     // AddressPart: which part
  PhoneKind phone = PhoneKind::Voice;   // Phone
  uint16_t group = 0;  // AddressPart and AddressLabel: which address; a label or value: which pair;
                       // FieldPhoneLabel: which phone field
  const char* types = nullptr;  // Phone, Email, WebPage: the card's TYPE ("cell", "work,fax")
  const char* label = nullptr;  // Phone: a label where no type says it ("Car")
  bool pref = false;            // Email: the preferred address
};

// Whether a column of that kind goes on the card only.
inline bool CardOnlyKind(ColumnKind kind) { return kind >= ColumnKind::FieldPhoneLabel; }

// The role of a column by its name (blanks around it and case ignored). address_prefixes
// gathers the address groups' names in the order they are first met.
ColumnRole RoleOfColumn(std::string_view name, std::vector<std::string>& address_prefixes);

// What the column holds by default when it says nothing (Outlook's Gender "Unspecified",
// Priority and Sensitivity "Normal"), case aside: such a value is neither kept nor lost.
// nullptr for a column with no such value.
const char* DefaultColumnValue(std::string_view column);

// The parts of an address, as the columns of a group give them.
enum AddressPartAt : uint8_t {
  kPartStreet, kPartStreet2, kPartStreet3, kPartCity, kPartRegion, kPartPostal, kPartCountry, kPartExtended,
  kPartPoBox, kAddressParts
};

// A number's or address's type and label, as the card gives them.
struct TypedValue {
  std::string value, types, label;
  bool pref = false;
};

// Typed values kept from one row to the next with their memory: a row's are the first count.
struct TypedValues {
  std::vector<TypedValue> values;
  size_t count = 0;
  // A value added, empty.
  TypedValue& Add() {
    if (count == values.size()) values.emplace_back();
    TypedValue& v = values[count++];
    v.value.clear();
    v.types.clear();
    v.label.clear();
    v.pref = false;
    return v;
  }
  const TypedValue* begin() const { return values.data(); }
  const TypedValue* end() const { return values.data() + count; }
};

// The card's TYPE of a label as address books write it ("Mobile", "Work Fax", "work, fax"): types
// where each word is a type, else the label itself (Other says nothing).
void TypesOfLabel(std::string_view label, TypedValue& typed);

// The values of one row that are not a field's own, UTF-8, gathered for RowEnd, and what the
// row holds that its record cannot, for its card.
struct RowParts {
  std::string middle, full_name, note, birth_year, birth_month, birth_day;
  std::vector<std::vector<std::string>> addresses;  // [group][part]
  std::vector<std::string> address_labels;          // [group]: Google's "Address 1 - Type"
  struct Phone {
    PhoneKind kind;
    TypedValue number;
  };
  std::vector<Phone> phones;  // in column order
  // Labelled pairs of columns ("Phone 1 - Label", "Phone 1 - Value"), by pair.
  struct Pairs {
    std::vector<std::string> labels, values;
  };
  Pairs phone_pairs, email_pairs, web_pairs;
  bool any = false;

  // For the card.
  TypedValues emails, web_pages;
  std::string phone_field_labels[2];  // qvl's own "Phone1 Label", "Phone2 Label"
  std::string nickname, job_title, prefix, suffix, gender, photo;
  std::vector<std::string> groups;
  std::vector<std::string> formatted;                // [group]: an address as one text
  std::vector<std::pair<size_t, std::string>> others;  // columns no property takes, by column
  // The fields the record holds only in part (a letter outside code page 437, a text cut to
  // its field, a region with no code in State, a note beyond the note lines), as the row gave
  // them; a bit a field, by its place in kContactFields. With whole_note, Note1's is the whole
  // note, as the note columns gave it.
  std::array<std::string, kContactFieldCount> originals;
  uint32_t partial = 0;
  bool whole_note = false;
  int record_address = -1;  // the group the record's address came from
  // The phones in Phone1, Phone2 and Fax, by their place in phones (-1: none of them).
  int placed[3] = {-1, -1, -1};
  bool for_card = false;  // the row holds something for the card only
  const std::vector<std::string>* address_groups = nullptr;  // the groups' names, by group

  void Clear();
  // Whether the row gave address group a part.
  bool AddressGiven(size_t group) const;
  // A field's text as UTF-8: the row's own where the record holds it only in part.
  std::string FieldText(const ContactRecord& record, const ContactField& field) const;
  // Takes value, the row's value for a column of role (not a Field).
  void Take(const ColumnRole& role, std::string_view value, ImportTally& tally, ContactRecord& record);
};

// Sets a field to a UTF-8 text in code page 437: cut to its capacity, its letters outside code
// page 437 the nearest ones, each counted, and the text kept in parts where it is not whole.
void SetFieldFromUtf8(ContactRecord& record, const ContactField& field, std::string_view utf8, ImportTally& tally,
                      RowParts& parts);
// State from a region (UTF-8), as SetRegion sets it; a region left out of State is kept in parts.
void SetRegionFromUtf8(ContactRecord& record, std::string_view utf8, ImportTally& tally, RowParts& parts);

// A value without the blanks and line breaks around it.
std::string_view TrimmedValue(std::string_view text);

// Puts what parts gathered into the record, whose own fields the row set already.
void RowEnd(RowParts& parts, ContactRecord& record, ImportTally& tally);

// A date as a CSV file writes it (M/D/YYYY, YYYY-MM-DD, --MM-DD, ...) in the book's form,
// MM/DD/YYYY or MM/DD; what is no date stays as it is, and "0/0/00" (no date) is empty.
std::string BookDate(std::string_view value);

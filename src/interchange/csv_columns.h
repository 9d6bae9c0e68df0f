#pragma once
// What the columns of a CSV file mean: qvl's own field names, and the headers that the CSV
// exports of other address books write (names and phones by label, addresses in groups of
// parts, dates in their own forms). A row's values are given column by column and then put
// into the record at its end, where the phones, the address and the note are settled.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"

enum class ColumnKind : uint8_t {
  None, Field, MiddleName, FullName, Note, Date, BirthYear, BirthMonth, BirthDay, AddressPart, Phone,
  PhoneLabel, PhoneValue
};
enum class PhoneKind : uint8_t { Voice, Preferred, Fax, Other };

struct ColumnRole {
  ColumnKind kind = ColumnKind::None;
  const ContactField* field = nullptr;  // Field and Date
  uint8_t part = 0;                     // AddressPart: which part
  PhoneKind phone = PhoneKind::Voice;   // Phone
  uint16_t group = 0;                   // AddressPart: which address; PhoneLabel/Value: which pair
};

// The role of a column by its name (blanks around it and case ignored). address_prefixes
// gathers the address groups' names in the order they are first met.
ColumnRole RoleOfColumn(std::string_view name, std::vector<std::string>& address_prefixes);

// The values of one row that are not a field's own, code page 437, gathered for RowEnd.
struct RowParts {
  std::string middle, full_name, note, birth_year, birth_month, birth_day;
  std::vector<std::vector<std::string>> addresses;  // [group][part]
  struct Phone {
    PhoneKind kind;
    std::string number;
  };
  std::vector<Phone> phones;  // in column order
  std::vector<std::string> pair_labels, pair_values;
  bool any = false;
  void Clear();
  // Takes value, the row's value for a column of role (not a Field).
  void Take(const ColumnRole& role, std::string_view value, ImportTally& tally, ContactRecord& record);
};

// Puts what parts gathered into the record, whose own fields the row set already.
void RowEnd(RowParts& parts, ContactRecord& record, ImportTally& tally);

// A date as a CSV file writes it (M/D/YYYY, YYYY-MM-DD, --MM-DD, ...) in the book's form,
// MM/DD/YYYY or MM/DD; what is no date stays as it is, and "0/0/00" (no date) is empty.
std::string BookDate(std::string_view value);

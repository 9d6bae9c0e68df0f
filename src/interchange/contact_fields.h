#pragma once
// What the vCard and CSV readers and writers share: the contact record's fields by name, the
// formats, and the tally of what an import could not keep as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/contact_record.h"
#include "interchange/card_lines.h"
#include "interchange/text_codec.h"

// One field of the contact record: its name in files, where it lies, how many characters it
// holds.
struct ContactField {
  const char* name;
  size_t offset;
  size_t capacity;
};

// The fields in the column order of a CSV file.
inline constexpr size_t kContactFieldCount = 20;
extern const ContactField kContactFields[kContactFieldCount];
// The field of that name, case ignored; nullptr when there is none.
const ContactField* ContactFieldNamed(std::string_view name);

// The value of a field, code page 437 bytes, valid while the record is. Inline: a CSV row's
// card asks it of every field.
inline std::string_view FieldValue(const ContactRecord& record, const ContactField& field) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record) + field.offset;
  const size_t length = bytes[0] < field.capacity ? bytes[0] : field.capacity;
  return std::string_view(reinterpret_cast<const char*>(bytes + 1), length);
}

enum class ContactFormat { VCard, Csv };
// The format a file name asks for: .csv is CSV, anything else (.vcf) vCard.
ContactFormat FormatForFileName(const std::string& name);

// The most bytes of a name read from a file (a property, a column, a character set) that a
// message shows; see PrintableText.
inline constexpr size_t kShownNameMost = 60;

// How many contacts something was met in: each once, however often.
struct ContactCount {
  int64_t contacts = 0;
  size_t last = ~size_t{0};  // the record it was last met in
  void Note(size_t record) {
    if (record == last) return;
    last = record;
    ++contacts;
  }
};

// What an import changed or left out, for its summary.
struct ImportTally {
  int64_t cut_fields = 0;         // values cut to their field's capacity
  int64_t replaced = 0;           // characters with no code page 437 byte, stored as "?"
  int64_t near_letters = 0;       // characters stored as the nearest of code page 437 (Ł as L)
  int64_t skipped_empty = 0;      // contacts that gave no field at all
  int64_t long_regions = 0;       // regions with no two-letter code, left out of State
  // The contacts that had a field cut, a character outside code page 437, such a region.
  ContactCount cut_field_contacts, letter_contacts, long_region_contacts;
  // Properties (vCard) or columns (CSV) that no field takes, with how often each was met, in
  // the order first met, and in how many contacts.
  std::vector<std::pair<std::string, int64_t>> ignored;
  std::vector<ContactCount> ignored_contacts;
  // Counts a meeting of name; gives where it stands in ignored, for IgnoreAt to count the next.
  size_t Ignore(std::string_view name);
  void IgnoreAt(size_t at) {
    ++ignored[at].second;
    ignored_contacts[at].Note(current);
  }
  // Where each name stands in ignored, so that a file of many names counts each at once.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> ignored_at;
  // Columns (CSV) that name no field, as the header spells them.
  std::vector<std::string> ignored_columns;
  // This folder's id (FolderId()), set by the caller: a card whose UID carries it names the
  // record it came from. The reader lists those records here, by index, their RecordNo the
  // UID's.
  std::string folder_id;
  std::vector<size_t> own_uid_records;
  // When set, called with each record the reader keeps (and its index) as soon as it is
  // complete, while it is still in the cache: the import gathers what it needs of it there
  // rather than in a pass of its own over memory the records long since left.
  std::function<void(ContactRecord&, size_t)> on_record;
  // When set, called before on_record with the record as the card gave it and the card's
  // text as the input has it, from its BEGIN to its END line, line ends and folds as they
  // were; for CSV, with the card of a row that holds more than its record (AppendCsvRowCard).
  std::function<void(std::string_view card, const ContactRecord&, size_t)> on_card;
  // While on_card runs, where the card's physical lines lie in its text.
  const std::vector<PhysicalLineAt>* card_lines = nullptr;

  // With keep_losses, every loss of the record being read (the current'th) is noted: what
  // was lost and the value as the file had it (code page 437 where cp437 says so).
  struct Loss {
    size_t record;
    std::string what;
    std::string value;
    bool cp437;
  };
  bool keep_losses = false;
  size_t current = 0;
  std::vector<Loss> losses;
  void Lose(std::string_view what, std::string_view value, bool cp437) {
    if (keep_losses) losses.push_back({current, std::string(what), std::string(value), cp437});
  }
  // A record taken back out of the records (one without text) lost nothing, and counts among
  // no contacts.
  void DropLosses(size_t record);
};

// What a report says of a value whose characters the record holds as the nearest of code
// page 437.
inline constexpr const char* kNearLettersLoss = "characters as the nearest of code page 437";

// Sets a field to a code page 437 text that fits it: asked for every value a file gives, so
// it is inline.
inline void SetFittingFieldValue(ContactRecord& record, const ContactField& field, std::string_view cp437) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&record) + field.offset;
  bytes[0] = static_cast<uint8_t>(cp437.size());
  // An absent part of a value is an empty view with no data, which memcpy may not be given.
  if (!cp437.empty()) std::memcpy(bytes + 1, cp437.data(), cp437.size());
}
// One that does not fit: cut to the capacity, and counted so.
void SetCutFieldValue(ContactRecord& record, const ContactField& field, std::string_view cp437,
                      ImportTally& tally);
// Sets a field to a code page 437 text, cut to the capacity (and counted so).
inline void SetFieldValue(ContactRecord& record, const ContactField& field, std::string_view cp437,
                          ImportTally& tally) {
  if (cp437.size() <= field.capacity)
    SetFittingFieldValue(record, field, cp437);
  else
    SetCutFieldValue(record, field, cp437, tally);
}
// Whether any field of the record holds a character.
bool RecordHasText(const ContactRecord& record);

#include "interchange/sync_fields.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

std::array<const ContactField*, kSyncedFieldCount> SyncedFields() {
  std::array<const ContactField*, kSyncedFieldCount> fields{};
  size_t n = 0;
  for (const ContactField& f : kContactFields)
    if (std::string_view(f.name) != "RecordNo" && std::string_view(f.name) != "ContactDate") fields[n++] = &f;
  return fields;
}

}  // namespace

const std::array<const ContactField*, kSyncedFieldCount> kSyncedFields = SyncedFields();

// Text past the field's capacity is cut off; an empty text sets only the length byte, to 0.
void SetRecordField(ContactRecord& record, const ContactField& field, std::string_view cp437) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&record) + field.offset;
  const size_t length = cp437.size() < field.capacity ? cp437.size() : field.capacity;
  bytes[0] = static_cast<uint8_t>(length);
  if (length > 0) std::memcpy(bytes + 1, cp437.data(), length);
}

SyncedFieldSet DifferingFields(const ContactRecord& a, const ContactRecord& b) {
  SyncedFieldSet set = 0;
  for (size_t i = 0; i < kSyncedFieldCount; ++i)
    if (FieldValue(a, *kSyncedFields[i]) != FieldValue(b, *kSyncedFields[i])) set |= SyncedFieldSet{1} << i;
  return set;
}

uint64_t SyncedFieldsHash(const ContactRecord& record) {
  // Eight bytes at a time, each field's length before its bytes, one multiply a word: asked
  // of every record of the book in every sync, and it only has to tell changes apart.
  auto mix = [](uint64_t h, uint64_t word) {
    h = (h ^ word) * 0x9e3779b97f4a7c15;
    return h ^ (h >> 29);
  };
  uint64_t hash = 0x51ed270b2d1c3a8f;
  for (const ContactField* field : kSyncedFields) {
    const std::string_view value = FieldValue(record, *field);
    hash = mix(hash, value.size());
    size_t i = 0;
    for (; i + 8 <= value.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, value.data() + i, 8);
      hash = mix(hash, word);
    }
    if (i < value.size()) {
      // The last few bytes as a word of their own, the rest of it zero: read as a whole word
      // of the record and cut, where the record goes on that far, instead of copied a byte
      // count that differs from field to field.
      const size_t at = field->offset + 1 + i, rest = value.size() - i;
      uint64_t word = 0;
      if (std::endian::native == std::endian::little && at + 8 <= sizeof(ContactRecord)) {
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(&record) + at, 8);
        word &= (uint64_t{1} << (8 * rest)) - 1;
      } else {
        std::memcpy(&word, value.data() + i, rest);
      }
      hash = mix(hash, word);
    }
  }
  return hash;
}

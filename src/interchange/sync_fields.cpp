#include "interchange/sync_fields.h"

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

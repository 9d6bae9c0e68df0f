#pragma once
// The fields a sync keeps in step: every field of the record but its number and contact
// date, which are the book's own (a card from a phone carries neither).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interchange/contact_fields.h"

inline constexpr size_t kSyncedFieldCount = 18;
extern const std::array<const ContactField*, kSyncedFieldCount> kSyncedFields;

// Bit i of a field set stands for kSyncedFields[i].
using SyncedFieldSet = uint32_t;
// The fields in which a and b differ.
SyncedFieldSet DifferingFields(const ContactRecord& a, const ContactRecord& b);

// Sets a field to a text that fits it; bytes after the new length keep what they held.
void SetRecordField(ContactRecord& record, const ContactField& field, std::string_view cp437);

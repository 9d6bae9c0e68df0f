#pragma once
// The fields a sync keeps in step: every field of the record but its number and contact
// date, which are the book's own (a card from a phone carries neither).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interchange/contact_fields.h"

// Where each field stands in kSyncedFields, and which bit of a SyncedFieldSet is its.
enum SyncedField : size_t {
  kSyncedFirst, kSyncedLast, kSyncedCompany, kSyncedAddress1, kSyncedAddress2, kSyncedCity, kSyncedState,
  kSyncedZip, kSyncedCountry, kSyncedPhone1, kSyncedPhone2, kSyncedFax, kSyncedNote1, kSyncedNote2,
  kSyncedNote3, kSyncedNote4, kSyncedBirthDate, kSyncedOtherDate, kSyncedFieldCount
};
// In the order of the record's fields, which is the order the sync state writes them in.
extern const std::array<const ContactField*, kSyncedFieldCount> kSyncedFields;

// Bit i of a field set stands for kSyncedFields[i].
using SyncedFieldSet = uint32_t;
// The fields in which a and b differ.
SyncedFieldSet DifferingFields(const ContactRecord& a, const ContactRecord& b);

// A hash of a record's synced fields: equal fields give equal hashes, and different ones
// (but for one chance in 2^64) different hashes.
uint64_t SyncedFieldsHash(const ContactRecord& record);

inline bool InFieldSet(SyncedFieldSet set, size_t at) { return (set >> at & 1) != 0; }

// The record's text of the synced field at (a SyncedField).
inline std::string_view SyncedValue(const ContactRecord& record, size_t at) {
  return FieldValue(record, *kSyncedFields[at]);
}

// Sets a field to a text that fits it; bytes after the new length keep what they held.
void SetRecordField(ContactRecord& record, const ContactField& field, std::string_view cp437);

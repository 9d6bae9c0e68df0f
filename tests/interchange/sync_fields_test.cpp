#include "interchange/sync_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

// Each name of a synced field stands where its field stands, and the fields keep the record's
// order: the card rewrite and the sync go by the names, and the sync state writes the fields
// in this order.
TEST(SyncFields, NamesStandForTheirFields) {
  const std::pair<SyncedField, const char*> fields[] = {
      {kSyncedFirst, "First"},         {kSyncedLast, "Last"},          {kSyncedCompany, "Company"},
      {kSyncedAddress1, "Address1"},   {kSyncedAddress2, "Address2"},  {kSyncedCity, "City"},
      {kSyncedState, "State"},         {kSyncedZip, "Zip"},            {kSyncedCountry, "Country"},
      {kSyncedPhone1, "Phone1"},       {kSyncedPhone2, "Phone2"},      {kSyncedFax, "Fax"},
      {kSyncedNote1, "Note1"},         {kSyncedNote2, "Note2"},        {kSyncedNote3, "Note3"},
      {kSyncedNote4, "Note4"},         {kSyncedBirthDate, "BirthDate"}, {kSyncedOtherDate, "OtherDate"}};
  static_assert(std::size(fields) == kSyncedFieldCount);
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    EXPECT_EQ(fields[i].first, i) << fields[i].second;
    EXPECT_EQ(std::string(kSyncedFields[fields[i].first]->name), fields[i].second);
  }
}

// The hash is kept in the sync state and the cards file: its values never change, whatever the
// fields' lengths, and the bytes after a value count for nothing.
TEST(SyncFields, TheHashOfAFieldsValuesStaysAsItWasWritten) {
  ContactRecord full;
  std::memset(&full, 'x', sizeof full);
  ContactRecord some;
  std::memset(&some, 0xA5, sizeof some);
  for (const ContactField* f : kSyncedFields) {
    reinterpret_cast<uint8_t*>(&full)[f->offset] = static_cast<uint8_t>(f->capacity);
    reinterpret_cast<uint8_t*>(&some)[f->offset] = 0;
  }
  SetShortText(some.First, "Ann");
  SetShortText(some.Last, "Lee-Moss");
  SetShortText(some.Company, "Acme, Inc.");
  SetShortText(some.Note4, std::string(59, 'n'));
  SetShortText(some.OtherDate, "1/2/3");
  ContactRecord again = some;
  std::memset(reinterpret_cast<uint8_t*>(&again.OtherDate) + 6, 0, 5);
  EXPECT_EQ(SyncedFieldsHash(ClearedRecord()), 0x813039c46e48a813u);
  EXPECT_EQ(SyncedFieldsHash(full), 0x7bba10d4994e7991u);
  EXPECT_EQ(SyncedFieldsHash(some), 0xb34630ad9c12b141u);
  EXPECT_EQ(SyncedFieldsHash(again), 0xb34630ad9c12b141u);
}

}  // namespace

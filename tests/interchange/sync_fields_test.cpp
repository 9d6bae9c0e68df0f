#include "interchange/sync_fields.h"

#include <gtest/gtest.h>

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

}  // namespace

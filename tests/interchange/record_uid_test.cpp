/*
 * Checks that a folder's id is made once and kept in the ini file, and that a UID built from it
 * leads back to its record only under that same id.
 */
#include "interchange/record_uid.h"

#include "config/ini_file.h"
#include "db/contact_fixture.h"
#include "support/qvl_test.h"

namespace {

TEST_F(QvlTest, AFolderIdIsMadeOnceAndItsUidsLeadBackToTheirRecords) {
  EXPECT_FALSE(HasFolderId());
  const std::string id = FolderId();
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(IniReadString(kFolderIdKey, kIniFileName), id);
  EXPECT_EQ(FolderId(), id);  // kept, not made again

  const ContactRecord r = Contact("00042", "Lee", "Ann");
  const std::string uid = RecordUid(r);
  EXPECT_EQ(uid, "quorvel-" + id + "-00042");
  EXPECT_EQ(RecordUid(r, id), uid);
  EXPECT_EQ(RecordNumberOfUid(uid), "00042");
  EXPECT_EQ(RecordUid(Contact("", "Lee", "Ann")), "");

  // Another folder's id gives other UIDs, which name no record here.
  WriteFile("qvl.ini", "FOLDERID=not-an-id\r\n");
  const std::string other = FolderId();
  EXPECT_NE(other, id);
  // The first UID was valid until the id changed; a number of six digits is refused as well.
  for (const std::string& foreign : std::vector<std::string>
       {uid, "quorvel-record-00042", "quorvel-" + other, "quorvel-" + other + "-", "quorvel-" + other + "-123456",
        "quorvel-" + other + "x00042", "urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1", ""})
    EXPECT_EQ(RecordNumberOfUid(foreign), "") << foreign;
  // The number comes back as written, not padded to five digits.
  EXPECT_EQ(RecordNumberOfUid("quorvel-" + other + "-7"), "7");
}

}  // namespace

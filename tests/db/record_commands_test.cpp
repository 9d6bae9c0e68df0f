#include "db/record_commands.h"

#include <string>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "db/record_store.h"
#include "platform/headless_presenter.h"
#include "screen/key_reader.h"
#include "support/qvl_test.h"

namespace {

const std::string CtrlEnter = "\x0a", Esc = "\x1b";

class NewRecordCommandTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    screen->SetClock(1993, 12, 19, 10, 30, 0);
    WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\n");
    WriteFile("zips.db", "");
  }
  void RunNew(const std::string& keys) {
    screen->QueueKeys(keys);
    NewRecordCommand();
    EXPECT_EQ(screen->starved, 0);
    EXPECT_FALSE(screen->KeysPending());
  }
};

TEST_F(NewRecordCommandTest, SavedCancelledAndTheNumberGivenBack) {
  RunNew("Ann\tLee" + CtrlEnter + "\r");
  ASSERT_EQ(ReadFile("qvl.db").size(), 670u);
  ContactRecord first;
  ReadRecordAt(1, first);
  EXPECT_EQ(ShortText(first.RecordNo), "00001");
  EXPECT_EQ(ShortText(first.ContactDate), "12/19/93");
  EXPECT_EQ(ShortText(first.Last), "Lee");
  // A new record holds zeros after each field's text.
  EXPECT_EQ(first.Last.bytes[4], 0);
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 2);

  const std::string book = ReadFile("qvl.db"), ini = ReadFile("qvl.ini");
  RunNew("Zed" + Esc + "\r");
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(ReadFile("qvl.ini"), ini);

  // The number the cancelled record held goes to the next one, which sorts before Lee.
  RunNew("Al\tAdams" + CtrlEnter + "\r");
  ContactRecord second;
  ReadRecordAt(1, second);
  EXPECT_EQ(ShortText(second.RecordNo), "00002");
  EXPECT_EQ(ShortText(second.Last), "Adams");
}

TEST_F(NewRecordCommandTest, TheBusinessBookPlacesByCompany) {
  IniWriteString("currentfile", "qvlbus.db", kIniFileName);
  CurrentBookTitle = kBusinessTitle;
  WriteFile("qvlbus.db", BookBytes({Contact("00001", "Able", "A", "Acme"),
                                    Contact("00002", "Zed", "Z", "Gamma")}));
  // Last Aaron would come first by name; by company Beta goes between Acme and Gamma.
  RunNew("\tAaron\tBeta" + CtrlEnter + "\r");
  ContactRecord middle;
  ReadRecordAt(2, middle);
  EXPECT_EQ(ShortText(middle.Company), "Beta");
  EXPECT_EQ(RecordCount(), 3);
}

}  // namespace

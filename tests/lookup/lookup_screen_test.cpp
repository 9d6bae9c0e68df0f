/*
 * Checks how typed text becomes an answer: whether anything is shown, the message, its minimum
 * width and the help line. The fixture first writes a zips.db of three entries, which the ZIP
 * questions are answered from. The tests then call AnswerLookup directly, or AreaCodeList for the
 * wording of a list alone.
 */
#include "lookup/lookup_screen.h"

#include "lookup/zip_database.h"
#include "platform/headless_presenter.h"
#include "support/qvl_test.h"

namespace {

constexpr const char* kAreaHelp = "Press any key to quit.   Area Codes are valid as of April 1993.";

class LookupScreenTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    // The entries are appended by rising ZIP, the order the halving search depends on.
    std::string db;
    for (auto [zip, city] : {std::pair{1234, "LOW TOWN"}, {12345, "SCHENECTADY"},
                             {32241, "JACKSONVILLE"}}) {
      const ZipEntryBytes e = EncodeZipEntry(zip, city, zip == 32241 ? "FL" : "NY");
      db.append(reinterpret_cast<const char*>(e.data()), e.size());
    }
    WriteFile("zips.db", db);
  }
};

TEST_F(LookupScreenTest, TheLengthOfTheTextDecidesTheQuestion) {
  struct Case {
    const char* typed;
    const char* message;  // nullptr: nothing is shown
    uint8_t min_width;
    const char* help;
  };
  // Two characters ask for a state's codes, three for an area code's state, even when they are
  // letters, and longer text for a ZIP. Of a longer ZIP the first five characters count, so
  // 99999999999 asks for 99999, whose nearest entry is 32241. $3039 is read as hexadecimal: 0x3039
  // is 12345. A blank inside or after the digits means no answer, while 0000 is a number and gets
  // the text with empty names.
  const Case cases[] = {
      {"", nullptr, 0, ""},
      {"f", nullptr, 0, ""},
      {"fl", "The Area Codes for \"FL\" are~305, 407, 813 and 904.", 0, kAreaHelp},
      {"DC", "The Area Code for \"DC\" is 202.", 0, kAreaHelp},
      {"VA", "The Area Codes for \"VA\" are~703 and 804.", 0, kAreaHelp},
      {"XX", "The Area Codes for \"XX\" are~(Not found).", 0, kAreaHelp},
      {"212", "The State for Area Code 212 is: NY", 36, kAreaHelp},
      {"999", "The State for Area Code 999 is: (Not Found)", 36, kAreaHelp},
      {"abc", "The State for Area Code ABC is: (Not Found)", 36, kAreaHelp},
      {"32241", "The City and State for Zip Code 32241 is~Jacksonville, FL.", 0, ""},
      {"12345-6789", "The City and State for Zip Code 12345 is~Schenectady, NY.", 0, ""},
      {"1234", "The City and State for Zip Code 1234 is~Low Town, NY.", 0, ""},
      {"32240", "The Zip Code 32240 was not found, but the state~is FL and the city is near "
                "Jacksonville.", 0, ""},
      {"0000", "The Zip Code 0000 was not found, but the state~is  and the city is near .", 0,
       ""},
      {"$3039", "The City and State for Zip Code $3039 is~Schenectady, NY.", 0, ""},
      {"ABCD", nullptr, 0, ""},
      {"123 4", nullptr, 0, ""},
      {"1234 ", nullptr, 0, ""},
      {"99999999999", "The Zip Code 99999 was not found, but the state~is FL and the city is "
                      "near Jacksonville.", 0, ""},
  };
  for (const Case& c : cases) {
    const LookupAnswer a = AnswerLookup(c.typed);
    if (c.message == nullptr) {
      EXPECT_FALSE(a.show) << c.typed;
      continue;
    }
    EXPECT_TRUE(a.show) << c.typed;
    EXPECT_EQ(a.message, c.message) << c.typed;
    EXPECT_EQ(a.min_width, c.min_width) << c.typed;
    EXPECT_EQ(a.help, c.help) << c.typed;
  }
}

// The list arrives as digits without separators and is cut every three: 703804 gives two codes
// joined by "and" with no comma.
TEST_F(LookupScreenTest, AreaCodeListsJoinWithCommasAndAFinalAnd) {
  EXPECT_EQ(AreaCodeList(""), "(Not found)");
  EXPECT_EQ(AreaCodeList("202"), "202");
  EXPECT_EQ(AreaCodeList("703804"), "703 and 804");
  EXPECT_EQ(AreaCodeList("305407813904"), "305, 407, 813 and 904");
}

TEST_F(LookupScreenTest, WithoutZipsDbAZipIsAnsweredWithNothingNear) {
  // This replaces the fixture's file with an empty one, so there is no nearest entry and both
  // names stay blank.
  WriteFile("zips.db", "");
  EXPECT_EQ(AnswerLookup("32241").message,
            "The Zip Code 32241 was not found, but the state~is  and the city is near .");
}

}  // namespace

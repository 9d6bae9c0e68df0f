/*
 * Checks how a contact record is stored, counted, numbered, listed and ordered. Records are built
 * by the fixture helpers or filled with random bytes, then read back through the field, list line
 * and key functions and compared with expected text or raw bytes. The numbering and counting tests
 * work through qvl.ini, which names the books and holds the counter, so each writes the settings
 * it needs before it asks. The list line and key tests depend on the global CurrentBookTitle and
 * set it before formatting.
 */
#include "db/contact_record.h"

#include <random>
#include <set>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "db/contact_fixture.h"
#include "db/record_numbers.h"

namespace {

class ContactRecordTest : public QvlTest {
 protected:
  // The base set-up runs first, then the book state kept in memory is cleared, so that no test
  // starts from what an earlier one in the same process left there.
  void SetUp() override {
    QvlTest::SetUp();
    ResetBookStateForTest();
  }
};

// The vertical line of code page 437; the cast is needed because 179 does not fit a signed char.
const std::string kBar(1, static_cast<char>(179));

TEST_F(ContactRecordTest, ChangingAFieldKeepsTheBytesAfterItsNewLength) {
  ContactRecord r = ClearedRecord();
  EXPECT_EQ(RecordBytes(r), std::string(670, '\0'));
  SetShortText(r.Last, "Johnson");
  SetShortText(r.Last, "Li");
  const std::string bytes = RecordBytes(r);
  // Offset 36 is the length byte of Last. "Li" overwrites only "Jo", so "hnson" stays behind the
  // new text, and the ninth byte was never touched.
  EXPECT_EQ(bytes.substr(36, 9), std::string("\x02Lihnson\0", 9));
  EXPECT_EQ(ShortText(r.Last), "Li");
  // Cut to the capacity, never written past the field.
  SetShortText(r.State, "Illinois");
  EXPECT_EQ(ShortText(r.State), "Il");
  // Byte 289 is the first one after State's length byte and two characters; a copy of all of
  // "Illinois" would have run into it.
  EXPECT_EQ(static_cast<uint8_t>(RecordBytes(r)[289]), 0);
}

TEST_F(ContactRecordTest, DamagedLengthBytesReadAsTheCapacity) {
  ContactRecord r = Contact("00001", "Lee", "Ann");
  r.RecordNo.bytes[0] = 200;  // the 5 characters, then Last's own bytes must not follow
  // One more than State's capacity of 2, the smallest damage possible.
  r.State.bytes[0] = 3;
  EXPECT_EQ(ShortText(r.RecordNo), "00001");
  EXPECT_EQ(ShortText(r.State), "IL");
  const std::string line = FormatListLine(r);
  EXPECT_EQ(line.size(), 71u);
  // The fixed columns make 71 characters: 40 name, 3 separator, 17 city, blank, 2 state, blank,
  // bar, blank, 5 number. A damaged length byte that got through would shift or lengthen them.
  EXPECT_EQ(line.substr(60), " IL " + kBar + " 00001");
}

// A record is 670 bytes and the count is the file size divided by that, rounded down: 669 bytes
// give 0, and 1341 give 2 with one byte left over.
TEST_F(ContactRecordTest, RecordCountCountsWholeRecordsOnly) {
  struct Case {
    const char* what;
    bool present;
    size_t bytes;
    int32_t count;
  } cases[] = {
      {"missing", false, 0, 0}, {"empty", true, 0, 0},     {"one", true, 670, 1},
      {"partial", true, 669, 0}, {"two and a byte", true, 1341, 2},
  };
  UseBook("qvl.db");
  for (const Case& c : cases) {
    // Each case starts without the file, otherwise "missing" could find a book from before.
    std::remove("qvl.db");
    if (c.present) WriteFile("qvl.db", std::string(c.bytes, 'x'));
    EXPECT_EQ(RecordCount(), c.count) << c.what;
  }
  // The last case's two records are still on disk, so 0 here shows that the book is found only
  // through the setting.
  WriteFile("qvl.ini", "");
  EXPECT_EQ(RecordCount(), 0) << "no currentfile";
}

TEST_F(ContactRecordTest, NumbersComeFromTheCounterAndCancelGivesThemBack) {
  EXPECT_EQ(NextRecordNumber(), "00001");
  // The setting holds the next number to give, not the last one given: after 00001 it reads 2.
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 2);
  ReturnRecordNumber();
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 1);
  EXPECT_EQ(NextRecordNumber(), "00001");
  IniWriteInteger("nextnumber", 42, "qvl.ini");
  EXPECT_EQ(NextRecordNumber(), "00042");

  // Nothing taken, nothing to give back: the counter never goes below its start.
  WriteFile("qvl.ini", "");
  ReturnRecordNumber();
  // A missing key reads as -1, so giving back must not create the key either.
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), -1);
  IniWriteInteger("nextnumber", 1, "qvl.ini");
  ReturnRecordNumber();
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 1);
}

// Above 99999 the first character becomes a letter for each further 10000 numbers. 110000 is 10000
// past 100000, hence B0000; 26 letters end at 99999 + 260000 = 359999, Z9999. Anything higher has
// no text and gives an empty string.
TEST_F(ContactRecordTest, NumbersPastFiveDigitsStayFiveCharactersAndNeverRepeat) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {{1, "00001"},      {42, "00042"},      {99999, "99999"}, {100000, "A0000"},
               {109999, "A9999"}, {110000, "B0000"},  {359999, "Z9999"}, {360000, ""},
               {2147483647, ""}};
  for (const auto& c : cases) EXPECT_EQ(RecordNumberText(c.number), c.text) << c.number;

  std::set<std::string> seen;
  for (int32_t n = 1; n <= 359999; ++n) {
    const std::string text = RecordNumberText(n);
    ASSERT_EQ(text.size(), 5u) << n;
    // The insert reports false for a text already in the set, so a number that repeats an earlier
    // one stops the test.
    ASSERT_TRUE(seen.insert(text).second) << n << " repeats " << text;
  }

  IniWriteInteger("nextnumber", 99999, "qvl.ini");
  EXPECT_EQ(NextRecordNumber(), "99999");
  EXPECT_EQ(NextRecordNumber(), "A0000");
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 100001);
  IniWriteInteger("nextnumber", 359999, "qvl.ini");  // the last number is given too
  EXPECT_EQ(NextRecordNumber(), "Z9999");
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 360000);
  // Past the last number the lowest free one is given, and the counter stays where it is.
  IniWriteInteger("nextnumber", 2147483647, "qvl.ini");
  EXPECT_EQ(NextRecordNumber(), "00001");
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 2147483647);
}

// No number is given that any of the three books holds, whichever is current; past the last
// number the lowest free one follows, and with none free nothing is given or written.
TEST_F(ContactRecordTest, NumbersAreFreeInAllThreeBooks) {
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n"
                       "CURRENTFILE=qvl.db\r\nNEXTNUMBER=5\r\n");
  WriteFile("qvl.db", BookBytes({Contact("00001", "Ames", "Al"), Contact("Z9999", "Zulu", "Zed")}));
  WriteFile("qvlbus.db", BookBytes({Contact("00005", "Birch", "Bo"), Contact("00002", "Cole", "Cy")}));
  WriteFile("qvlmisc.db", BookBytes({Contact("00006", "Dunn", "Di")}));
  // The counter says 5, but 00005 is in the business book and 00006 in the misc book, so 7 is
  // given and the counter moves on to 8.
  EXPECT_EQ(NextRecordNumber(), "00007");
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 8);
  ReturnRecordNumber();
  // Giving back steps the counter down by one from 8, not to the 5 it had before the held numbers
  // were skipped.
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 7);

  IniWriteInteger("nextnumber", 360000, "qvl.ini");
  // The search restarts at 1: 00001 is in qvl.db and 00002 in qvlbus.db, which leaves 00003.
  EXPECT_EQ(NextRecordNumber(), "00003");
  ReturnRecordNumber();  // the counter did not move: nothing to give back
  EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), 360000);

  HeldRecordNumbers held = HeldRecordNumbers::InAllBooks();
  EXPECT_TRUE(held.Holds("Z9999") && held.Holds("00002") && held.Holds("00006"));
  EXPECT_FALSE(held.Holds("00003") || held.Holds("0") || held.Holds(""));
  // With every number from 1 to 359999 held, the search has to end with -1 from either starting
  // point.
  for (int32_t n = 1; n <= 359999; ++n) held.Hold(RecordNumberText(n));
  EXPECT_EQ(held.FreeFrom(1), -1);
  EXPECT_EQ(held.FreeFrom(360000), -1);
}

// The business book shows "[Company] First Last" and orders by company and last name; the others
// show "Last, First" and order by those. With both names empty they show the company in brackets,
// but their key stays empty. A company of 38 characters just fits the 40 columns with its
// brackets, while one of 39 loses the closing one. The key is not cut to the column: all 45
// characters of the longest company stay in it.
TEST_F(ContactRecordTest, ListLinesAndKeysFollowTheCurrentBook) {
  struct Case {
    const char* title;
    ContactRecord record;
    std::string name_column;
    std::string key;
  };
  ContactRecord long_city = Contact("00003", "Lee", "Ann");
  SetShortText(long_city.City, "Rancho Santa Margarita CA");
  const Case cases[] = {
      {kBusinessTitle, Contact("00001", "Lee", "Ann", "Acme"), "[Acme] Ann Lee", "AcmeLee"},
      {kPersonalTitle, Contact("00001", "Lee", "Ann", "Acme"), "Lee, Ann", "LeeAnn"},
      {kMiscTitle, Contact("00001", "Lee", "Ann", "Acme"), "Lee, Ann", "LeeAnn"},
      {kPersonalTitle, Contact("00001", "", "", "Acme"), "[Acme]", ""},
      {kPersonalTitle, Contact("00001", "Smith", ""), "Smith, ", "Smith"},
      {kPersonalTitle, Contact("00001", "", "John"), ", John", "John"},
      {kPersonalTitle, Contact("00001", "", "", std::string(38, 'C')), "[" + std::string(38, 'C') + "]",
       ""},
      {kPersonalTitle, Contact("00001", "", "", std::string(39, 'C')), "[" + std::string(39, 'C'), ""},
      {kBusinessTitle, Contact("00001", "Lee", "Ann", std::string(45, 'C')),
       "[" + std::string(39, 'C'), std::string(45, 'C') + "Lee"},
  };
  for (const Case& c : cases) {
    CurrentBookTitle = c.title;
    std::string expected = c.name_column;
    // Every expected name is at most 40 characters, so this only pads with blanks.
    expected.resize(40, ' ');
    expected += " : Springfield       IL " + kBar + " 00001";
    EXPECT_EQ(FormatListLine(c.record), expected) << c.title << " / " << c.name_column;
    EXPECT_EQ(OrderKey(c.record), c.key) << c.title << " / " << c.name_column;
  }
  CurrentBookTitle = kPersonalTitle;
  const std::string line = FormatListLine(long_city);
  EXPECT_EQ(line.size(), 71u);
  EXPECT_EQ(line.substr(40), " : Rancho Santa Marg IL " + kBar + " 00003");
  EXPECT_EQ(ListLineRecordNumber(line), "00003");
  EXPECT_EQ(ListLineRecordNumber(line + "   "), "00003");
  EXPECT_EQ(ListLineRecordNumber("no bar"), "");
  // A bar typed into a name, city or state is not the one before the number.
  ContactRecord barred = long_city;
  SetShortText(barred.Last, "A" + kBar + "B");
  SetShortText(barred.State, kBar + kBar);
  // This line holds four bars: one in the name, two in the state and the separator. The number is
  // what follows the last.
  EXPECT_EQ(ListLineRecordNumber(FormatListLine(barred)), "00003");
  EXPECT_EQ(ListLineRecordNumber(std::string("x") + kBar + " 42  "), "42");
}

// The list file's bytes, from records whose fields hold anything at all: junk after each
// text (an older, longer value) and length bytes above the capacity of a damaged book. The
// line is the pieces cut to their columns, and blanks to 80 after it.
TEST_F(ContactRecordTest, ListRecordsAreTheirPiecesCutToTheColumns) {
  const auto cut = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  // A fixed seed gives the same records on each run, so a failing record number can be found
  // again.
  std::mt19937 random(18);
  for (const char* title : {kPersonalTitle, kBusinessTitle}) {
    CurrentBookTitle = title;
    for (int n = 0; n < 3000; ++n) {
      ContactRecord r;
      uint8_t* bytes = reinterpret_cast<uint8_t*>(&r);
      for (size_t i = 0; i < sizeof r; ++i) bytes[i] = static_cast<uint8_t>(random());
      // One length in eight is zero and one in eight lies above the capacity; the rest are valid.
      // For Company the sum can reach 260, which the cast wraps round to a small valid length.
      const auto length = [&](auto& field, size_t capacity) {
        const uint32_t pick = random() % 8;
        field.bytes[0] = static_cast<uint8_t>(pick == 0   ? 0
                                              : pick == 1 ? capacity + 1 + random() % 200
                                                          : random() % (capacity + 1));
      };
      length(r.RecordNo, 5), length(r.First, 20), length(r.Last, 40), length(r.Company, 60);
      length(r.City, 25), length(r.State, 2);
      // Random lengths would seldom leave both names empty at once, so every fifth record forces
      // the company-only name.
      if (n % 5 == 0) r.First.bytes[0] = r.Last.bytes[0] = 0;
      const std::string first = ShortText(r.First), last = ShortText(r.Last);
      const std::string name = title == kBusinessTitle
                                   ? "[" + ShortText(r.Company) + "] " + first + " " + last
                               : first.empty() && last.empty() ? "[" + ShortText(r.Company) + "]"
                                                               : last + ", " + first;
      const std::string line = cut(name, 40) + " : " + cut(ShortText(r.City), 17) + " " +
                               cut(ShortText(r.State), 2) + " " + kBar + " " + ShortText(r.RecordNo);
      ListRecord stored;
      FormatListRecord(r, stored);
      // A stored list record is a length byte and 80 characters. The length counts the line up to
      // the end of its number, at most 71, and not the blanks that fill the rest.
      const std::string want = std::string(1, static_cast<char>(line.size())) + cut(line, 80);
      ASSERT_EQ(std::string(stored.begin(), stored.end()), want) << title << " record " << n;
    }
  }
  // The title is global and outlives this test, so the business title is not left set.
  CurrentBookTitle = kPersonalTitle;
}

TEST_F(ContactRecordTest, KeysCompareByUnsignedCharacterCode) {
  CurrentBookTitle = kPersonalTitle;
  const auto key = [](const char* last, const char* first) {
    return OrderKey(Contact("1", last, first));
  };
  // Last and first name are joined without a separator, so "SmithJohn" meets "SmitheAl" at J
  // against e, and capitals have the lower codes.
  EXPECT_LT(key("Smith", "John"), key("Smithe", "Al"));
  EXPECT_LT(key("Smithers", ""), key("smith", ""));
  EXPECT_LT(key("Smit", ""), key("Smith", ""));
  EXPECT_LT(key("zz", ""), key("\x82t\x82", ""));  // code page 437 letters above 127 sort last
}

TEST_F(ContactRecordTest, ColumnHeaderStandsOverTheColumns) {
  const std::string header = ListColumnHeader();
  EXPECT_EQ(header.size(), 63u);
  // City starts after the 40 name columns and the 3 of the separator; St follows 17 city columns
  // and a blank, at 43 + 18 = 61.
  EXPECT_EQ(header.find("City"), 43u);
  EXPECT_EQ(header.find("St"), 61u);
  EXPECT_EQ(header.substr(0, 4), "Name");
}

// The name is cut at its first dot, not its last, so "a.b.c" becomes "a.$$$". A name without a dot
// keeps nothing of itself and gives plain "$$$".
TEST_F(ContactRecordTest, WorkFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"qvl.db", "qvl.$$$"}, {"qvlbus.db", "qvlbus.$$$"}, {"book", "$$$"}, {"a.b.c", "a.$$$"}};
  for (const auto& [book, work] : cases) EXPECT_EQ(InsertionWorkFileName(book), work) << book;
}

}  // namespace

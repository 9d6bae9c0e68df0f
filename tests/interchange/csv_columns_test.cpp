/*
 * Checks how the columns of other address books' CSV files become a contact's own fields. The
 * tests give ReadText a reader and get back the records, the tally and the fault together;
 * CsvOptions carries the charset and, for a file without a header, the column names. The tests
 * that read a text first require a successful read and the expected number of records, so that the
 * indexing after it stays in range. The last test leaves the reader out and calls BookDate
 * directly.
 */
#include "interchange/csv_columns.h"

#include "interchange/csv_reader.h"
#include "interchange/interchange_fixture.h"
#include "support/qvl_test.h"

namespace {

// Other address books' CSV exports, written from their column lists, and what each row gives.
TEST_F(QvlTest, OtherProgramsCsvExportsGiveTheirContacts) {
  // An empty columns list leaves the names to the file's own header row. Only headless.csv
  // supplies them here, in the order in which its values stand.
  struct Case {
    const char* file;
    Charset charset;
    std::vector<std::string> columns;
    std::vector<Fields> records;
  };
  // Expected texts are in code page 437, where 0x82 is e acute and 0x8A is e grave. A literal is
  // split after \x82 when the next letter is a hex digit: without the split in "Ren\x82" "e", the
  // final e would be read as part of the escape.
  const Fields renee = {{"First", "Ren\x82" "e"}, {"Last", "Dubois"}, {"Company", "Caf\x82 Lumi\x8Are"},
                        {"Address1", "12 Rue Verte"}, {"City", "Montr\x82" "al"}, {"State", "QC"},
                        {"Zip", "H2X 1Y4"}, {"Country", "Canada"}, {"Phone1", "514-555-0100"},
                        {"Phone2", "514-555-0101"}, {"BirthDate", "05/01/1920"}, {"Note1", "Call after 5"}};
  // A row with a company and no person is a contact too: First and Last stay unset, and the fax
  // number goes to Fax without using up a phone field.
  const Fields northwind = {{"Company", "Northwind Traders"}, {"Address1", "100 Harbor Rd"}, {"Address2", "Suite 5"},
                            {"City", "Seattle"}, {"State", "WA"}, {"Zip", "98101"}, {"Country", "United States"},
                            {"Fax", "206-555-0199"}, {"Phone1", "206-555-0190"}, {"OtherDate", "06/16/2001"}};
  // Both charset variants of the same export expect identical records, so a wrong decoding shows
  // up in the accented letters of one of them.
  const Case cases[] = {
      {"google.csv", Charset::Utf8, {},
       {{{"First", "Ann May"}, {"Last", "Lee"}, {"BirthDate", "04/23/1975"}, {"Note1", "Likes tea"},
         {"Phone1", "555-0101"}, {"Fax", "555-0109"}, {"Address1", "1 Main St"}, {"City", "Springfield"},
         {"State", "IL"}, {"Zip", "62701"}, {"Country", "United States"}},
        {{"Company", "Acme Tools"}, {"Phone1", "555-0200"}, {"Phone2", "555-0201"}}}},
      {"google-old.csv", Charset::Utf8, {},
       {{{"First", "Bo"}, {"Last", "Moss"}, {"BirthDate", "05/01"}, {"Phone1", "555-0301"}, {"Phone2", "555-0300"},
         {"Address1", "22 Oak Ave"}, {"City", "Portland"}, {"State", "OR"}, {"Zip", "97201"}, {"Country", "USA"},
         {"Company", "Moss & Co"}},
        {{"First", "Eve"}, {"Last", "Stone"}, {"Phone1", "555-0310"}}}},
      {"outlook-utf8.csv", Charset::Utf8, {}, {renee, northwind}},
      {"outlook-cp1252.csv", Charset::Windows1252, {}, {renee, northwind}},
      {"thunderbird.csv", Charset::Utf8, {},
       {{{"First", "Cy"}, {"Last", "Ortiz"}, {"Phone1", "555-0400"}, {"Phone2", "555-0401"}, {"Fax", "555-0409"},
         {"Address1", "9 Pine St"}, {"City", "Austin"}, {"State", "TX"}, {"Zip", "73301"}, {"Country", "USA"},
         {"Company", "Ortiz Labs"}, {"BirthDate", "07/04/1980"}, {"Note1", "Line one"}, {"Note2", "line two"}},
        {{"First", "Pat"}, {"Last", "Quinn"}, {"Phone1", "555-0410"}}}},
      {"headless.csv", Charset::Utf8, {"name", "email", "home phone", "work phone", "mobile phone"},
       {{{"First", "Dana"}, {"Last", "Kim"}, {"Phone1", "555-0500"}, {"Phone2", "555-0501"}},
        {{"First", "Lou"}, {"Last", "Kim"}, {"Phone1", "555-0511"}}}},
      {"semicolons.csv", Charset::Utf8, {}, {{{"Last", "Lee"}, {"First", "Ann"}, {"Phone1", "555-0600"}}}},
  };
  for (const Case& c : cases) {
    const std::string text = ReadFile(std::string(QVL_SOURCE_DIR) + "/tests/interchange/data/" + c.file);
    CsvOptions options;
    options.charset = c.charset;
    options.columns = c.columns;
    // ReadCsvWith takes the options as a fifth argument, which ReadText does not pass, so the
    // lambda captures them.
    const ReadResult r = ReadText(
        [&](LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error) {
          return ReadCsvWith(in, records, tally, error, options);
        },
        text);
    ASSERT_TRUE(r.ok) << c.file << ":" << r.error.line << ": " << r.error.reason;
    ASSERT_EQ(r.records.size(), c.records.size()) << c.file;
    // Expected lists leave out empty fields, so a field filled by mistake fails the comparison
    // just as a missing one does.
    for (size_t i = 0; i < c.records.size(); ++i) EXPECT_EQ(FilledFields(r.records[i]), c.records[i]) << c.file << " row " << i;
  }
}

// A full name that is a number is the phone of a row without one, never a name.
TEST_F(QvlTest, ANumberInTheNameColumnIsNoName) {
  CsvOptions options;
  options.columns = {"name", "mobile phone"};
  const ReadResult r = ReadText(
      [&](LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error) {
        return ReadCsvWith(in, records, tally, error, options);
      },
      "+1 904 555 0177,+1 904 555 0177\r\n(217) 555-0100,\r\n555-0101,555-0199\r\nAnn Lee,555-0102\r\n");
  ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.reason;
  // The first row has the same number in both columns and keeps it once, with no Phone2. In the
  // second the phone column is empty, so the number moves over from the name. In the third the
  // phone column wins and 555-0101 is dropped.
  const std::vector<Fields> expected = {{{"Phone1", "+1 904 555 0177"}},
                                        {{"Phone1", "(217) 555-0100"}},
                                        {{"Phone1", "555-0199"}},
                                        {{"First", "Ann"}, {"Last", "Lee"}, {"Phone1", "555-0102"}}};
  ASSERT_EQ(r.records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(FilledFields(r.records[i]), expected[i]) << "row " << i;
}

// A labelled pair with several numbers: the first of a "* " (preferred) label is Phone1, the
// rest of its numbers come after the other voice numbers.
TEST(CsvColumns, PreferredLabelGivesPhone1ItsFirstNumber) {
  const ReadResult r = ReadText(ReadCsv,
                                "First Name,Last Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\r\n"
                                "Cy,Ray,Home,555-0700,* Mobile,555-0710 ::: 555-0711\r\n");
  ASSERT_TRUE(r.ok) << r.error.reason;
  ASSERT_EQ(r.records.size(), 1u);
  // The preferred second pair gives 555-0710 to Phone1, ahead of the first pair's 555-0700, which
  // becomes Phone2. The leftover 555-0711 comes third and finds no place in the record.
  EXPECT_EQ(FilledFields(r.records[0]),
            (Fields{{"First", "Cy"}, {"Last", "Ray"}, {"Phone1", "555-0710"}, {"Phone2", "555-0700"}}));
}

TEST(CsvColumns, DatesComeInTheBooksForm) {
  // Month and day are padded to two digits, and year-first dates are turned round. All zeros count
  // as no date. Text that is no date comes back unchanged, and 13/1/1920 is padded although 13 is
  // no month, so a caller cannot take the result for a valid date.
  const std::pair<const char*, const char*> cases[] = {
      {"5/1/1920", "05/01/1920"}, {"12/31/1899", "12/31/1899"}, {"0/0/00", ""},          {"1975-04-23", "04/23/1975"},
      {"--05-01", "05/01"},       {"05/01", "05/01"},           {"spring", "spring"},   {"13/1/1920", "13/01/1920"},
  };
  for (const auto& [value, date] : cases) EXPECT_EQ(BookDate(value), date) << value;
}

}  // namespace

/*
 * Checks the exact bytes of a header and one row: a value is quoted for its comma or quotes, inner
 * quotes are doubled, and code page 437 text goes out as UTF-8.
 */
#include "interchange/csv_writer.h"

#include "db/contact_fixture.h"
#include "support/qvl_test.h"

namespace {

TEST_F(QvlTest, CsvWriterQuotesOnlyWhatNeedsIt) {
  ContactRecord r = Contact("00001", "Lee, Jr.", "Al \"Bud\"", "\x9B Co");  // ¢
  std::string out;
  AppendCsvHeader(out);
  AppendCsvRow(r, out);
  EXPECT_EQ(out,
            "RecordNo,First,Last,Company,Address1,Address2,City,State,Zip,Country,Phone1,Phone2,Fax,"
            "Note1,Note2,Note3,Note4,BirthDate,OtherDate,ContactDate\r\n"
            "00001,\"Al \"\"Bud\"\"\",\"Lee, Jr.\",\xC2\xA2 Co,,,Springfield,IL,,,,,,,,,,,,01/02/93\r\n");
}

}  // namespace

/*
 * Pins down the CSV reader's rules in three steps: what it accepts and how values land in fields,
 * what it tallies when it ignores or changes something, and which line and reason it gives when it
 * refuses a text. The texts are inline and go through ReadText with ReadCsv, so the header row
 * alone decides the columns.
 */
#include "interchange/csv_reader.h"

#include "interchange/interchange_fixture.h"
#include "support/qvl_test.h"

namespace {

TEST_F(QvlTest, CsvReaderTakesQuotedValuesAndColumnsByName) {
  struct Case {
    const char* what;
    std::string text;
    Fields fields;
  };
  // Each text must give exactly one record. A line break inside quotes becomes a blank, and a row
  // shorter than its header leaves the remaining fields empty. Under the book's own column names
  // values stay as typed: 4/1/70 is not padded and ZZ is kept as a state.
  const Case cases[] = {
      {"commas, quotes and a line break inside quotes",
       "First,Last,Company,Note1\r\nAl,\"Lee, Jr.\",\"The \"\"Best\"\" Co\",\"two\r\nlines\"\r\n",
       {{"First", "Al"}, {"Last", "Lee, Jr."}, {"Company", "The \"Best\" Co"}, {"Note1", "two lines"}}},
      {"any order, any case, blanks around the names, LF line ends, a short row",
       "  city ,LAST,phone1\nSpringfield,Lee\n",
       {{"City", "Springfield"}, {"Last", "Lee"}}},
      {"a quote inside an unquoted value stands as it is; an empty quoted value",
       "Last,First\r\n5\" Guy,\"\"\r\n", {{"Last", "5\" Guy"}}},
      {"a byte order mark, blank lines, UTF-8 and a character with no byte",
       "\xEF\xBB\xBFLast,First\r\n\r\nM\xC3\xBCller,\xE2\x82\xAC\r\n\r\n",
       {{"Last", "M\x81ller"}, {"First", "?"}}},
      {"an e-mail address alone names its contact", "First Name,Last Name,E-mail Address\r\n,,only@x.org\r\n",
       {{"Last", "only@x.org"}}},
      {"every field by its own name",
       "RecordNo,ContactDate,BirthDate,OtherDate,State,Last\r\n00007,01/02/93,4/1/70,x,ZZ,Lee\r\n",
       {{"RecordNo", "00007"}, {"ContactDate", "01/02/93"}, {"BirthDate", "4/1/70"},
        {"OtherDate", "x"}, {"State", "ZZ"}, {"Last", "Lee"}}},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadText(ReadCsv, c.text);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error.line << ": " << r.error.reason;
    ASSERT_EQ(r.records.size(), 1u) << c.what;
    EXPECT_EQ(FilledFields(r.records[0]), c.fields) << c.what;
  }
}

TEST_F(QvlTest, CsvReaderNamesTheColumnsItIgnoredAndCountsWhatItChanged) {
  // The header has five columns, the last without a name; that one is not listed among the
  // ignored. The row of commas is the one skipped as empty, and the one replaced character stands
  // in the last row's State.
  const ReadResult r = ReadText(ReadCsv,
                                "Last,E-mail,State,Mobile,\r\nLee,a@b,Texas,555,\r\n,,,,\r\nMoss,,\xE6\x9D\x8E,,\r\n");
  ASSERT_TRUE(r.ok) << r.error.reason;
  ASSERT_EQ(r.records.size(), 2u);
  EXPECT_EQ(r.tally.ignored_columns, (std::vector<std::string>{"E-mail", "Mobile"}));
  EXPECT_EQ(ShortText(r.records[0].State), "TX");  // a state's name is its code
  EXPECT_EQ(r.tally.cut_fields + r.tally.long_regions, 0);
  EXPECT_EQ(r.tally.replaced, 1);
  EXPECT_EQ(r.tally.skipped_empty, 1);
}

TEST_F(QvlTest, CsvReaderNamesTheLineOfAFault) {
  struct Case {
    std::string text;
    int64_t line;
    std::string reason;
  };
  const Case cases[] = {
      {"Nickname,Email\r\nAl,a@b\r\n", 1, "no column of the header names a field"},
      // Columns that are not what they say: no contact has a name, a company or a phone.
      {"City,Zip\r\nSpringfield,62701\r\nDecatur,62521\r\n", 1, "no contact of the file gets a name"},
      {"Last,First,last\r\n", 1, "column Last appears twice"},
      {"Last,First\r\nLee,Al\r\n\"Moss\"x,Bo\r\n", 3, "text after the closing quote"},
      {"Last,First\r\nLee,Al\r\n\"Moss,\r\nBo\r\n", 3, "the quoted value begun on this line is not closed"},
      {"Last,First\r\nLee,Al,extra\r\n", 2, "the row has 3 values, the header 2 columns"},
      {"Last\r\nM\xFCller\r\n", 2, "text is not UTF-8"},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadText(ReadCsv, c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    // Only a part of the reason is compared, so the message may say more than the case lists.
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << c.text << " gave " << r.error.reason;
  }
  // An empty file is no fault: it holds no contacts.
  EXPECT_TRUE(ReadText(ReadCsv, "").ok);
}

}  // namespace

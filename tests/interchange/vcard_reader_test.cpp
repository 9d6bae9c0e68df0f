/*
 * Feeds vCard text held in memory to ReadVCards and checks what comes back: the contact records,
 * the tally of what was left out or altered, and the error. Cards that differ just in their
 * content are rows of one table, run through a single parameterized test that expects one record
 * from each row. Separate tests cover what that shape cannot: a text of several cards, faults with
 * their line numbers, and the on_card callback that hands out a card's own text. The texts spell
 * out their line ends, because CRLF, LF and a bare CR are all input the reader has to take.
 */
#include "interchange/vcard_reader.h"

#include <ostream>

#include "interchange/interchange_fixture.h"
#include "support/qvl_test.h"

namespace {

// One card and all that reading it must give. A row that leaves out the trailing members still
// checks them: it demands that nothing was ignored, cut or replaced.
struct CardCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits and underscores, or GoogleTest rejects the suite.
  const char* name;
  const char* what;
  std::string text;
  // Compared as a whole, so a row has to name each field its card fills, and a field filled by
  // mistake fails the row too. Values are in the book's one-byte text: =C3=BC in quoted-printable
  // UTF-8 and \xFC in Latin-1 both end as \x81.
  Fields fields;
  // Property names with how often each was passed over, in one string. Names are counted in
  // capitals (X-ABLabel twice gives "X-ABLABEL 2"), and a part of a property can have its own
  // entry, as "N prefix or suffix 1" does.
  std::string ignored = "";
  // A note of 130 x's, "2" and "3" makes lines of 60, 60 and 10, then "2" and "3"; the fifth has
  // no field, so cut is 1. Replaced counts characters, not bytes: three Chinese characters of
  // three bytes each give 3. Regions counts a region left out for want of a code, such as Bavaria;
  // California becomes CA and adds nothing.
  int64_t cut = 0, replaced = 0, regions = 0;
};

// A case is named by its own name and prints as its description, so that ctest's list and a
// failure say which card it is.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.what; }

// Needs no body: the base gives the fixture and WithParamInterface gives GetParam.
class VCardReaderTest : public QvlTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(VCardReaderTest, MapsTheCardToTheFields) {
  const CardCase& c = GetParam();
  const ReadResult r = ReadText(ReadVCards, c.text);
  // A fault ends the test here, with its line and reason in the output, as the checks below would
  // say nothing useful about a card that was not read.
  ASSERT_TRUE(r.ok) << r.error.line << ": " << r.error.reason;
  // Has to be an ASSERT, since records[0] is used next and would be out of range in an empty
  // result.
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(FilledFields(r.records[0]), c.fields);
  // The tally is checked for plain cards as well, so a reader that drops a property must also own
  // up to it.
  EXPECT_EQ(IgnoredText(r.tally), c.ignored);
  EXPECT_EQ(r.tally.cut_fields, c.cut);
  EXPECT_EQ(r.tally.replaced, c.replaced);
  EXPECT_EQ(r.tally.long_regions, c.regions);
}

// Some rows turn on the order of lines. In PreferredCellAfterHome the numbers come as home 0100,
// work 0103, preferred cell 0101: the preferred one is Phone1, the first other is Phone2, and the
// work number finds no place and counts as "TEL 1". The fax has a field of its own and takes no
// phone's place. When adding a row with bytes in hex, end the literal after the escape if the next
// letter is a to f, as in "\xA9" "al"; otherwise the compiler reads that letter as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Cards, VCardReaderTest,
    ::testing::Values(
        CardCase{"Rfc6350Example", "the full example of RFC 6350",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Simon Perreault\r\n"
                 "N:Perreault;Simon;;;ing. jr,M.Sc.\r\nBDAY:--0203\r\n"
                 "ANNIVERSARY:20090808T1430-0500\r\nGENDER:M\r\nLANG;PREF=1:fr\r\nLANG;PREF=2:en\r\n"
                 "ORG;TYPE=work:Viagenie\r\nADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
                 " Quebec;QC;G1V 2M2;Canada\r\n"
                 "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
                 "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
                 "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
                 "GEO;TYPE=work:geo:46.772673,-71.282945\r\n"
                 "KEY;TYPE=work;VALUE=uri:\r\n http://www.viagenie.ca/simon.perreault/simon.asc\r\n"
                 "TZ:-0500\r\nURL;TYPE=home:http://nomis80.org\r\nEND:VCARD\r\n",
                 {{"Last", "Perreault"}, {"First", "Simon"}, {"BirthDate", "02/03"},
                  {"Company", "Viagenie"}, {"Address1", "2875 Laurier"}, {"Address2", "Suite D2-630"},
                  {"City", "Quebec"}, {"State", "QC"}, {"Zip", "G1V 2M2"}, {"Country", "Canada"},
                  {"Phone1", "+1-418-656-9254;ext=102"}, {"Phone2", "+1-418-262-6501"}, {"OtherDate", "08/08/2009"}},
                 "N prefix or suffix 1 GENDER 1 LANG 2 EMAIL 1 GEO 1 KEY 1 TZ 1 URL 1"},
        CardCase{"Rfc6350FullName", "RFC 6350's name with additional names, prefix and suffixes",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Mr. John Q. Public\\, Esq.\r\n"
                 "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.\r\nEND:VCARD\r\n",
                 {{"Last", "Stevenson"}, {"First", "John Philip,Paul"}},
                 "N prefix or suffix 1"},
        CardCase{"PhoneExportWithGroups", "a phone's 3.0 card: groups, repeated lower-case type parameters, no year",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.0//EN\r\n"
                 "N:Appleseed;Johnny;;;\r\nFN:Johnny Appleseed\r\nORG:Apple Inc.;\r\n"
                 "item1.TEL;type=pref:+1 (408) 555-0100\r\n"
                 "TEL;type=CELL;type=VOICE;type=pref:(408) 555-0101\r\n"
                 "TEL;type=WORK;type=FAX:(408) 555-0102\r\nTEL;type=PAGER:555-0199\r\n"
                 "item2.ADR;type=HOME;type=pref:;;1 Infinite Loop\\nBuilding 4;Cupertino;CA;95014;United States\r\n"
                 "item2.X-ABADR:us\r\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-03-21\r\n"
                 "NOTE:Met at WWDC\\, 2019\r\nEND:VCARD\r\n",
                 {{"Last", "Appleseed"}, {"First", "Johnny"}, {"Company", "Apple Inc."},
                  {"Phone1", "+1 (408) 555-0100"}, {"Phone2", "(408) 555-0101"}, {"Fax", "(408) 555-0102"},
                  {"Address1", "1 Infinite Loop"}, {"Address2", "Building 4"}, {"City", "Cupertino"},
                  {"State", "CA"}, {"Zip", "95014"}, {"Country", "United States"},
                  {"BirthDate", "03/21"}, {"Note1", "Met at WWDC, 2019"}},
                 "TEL 1 X-ABADR 1"},
        CardCase{"QuotedPrintable21", "2.1 from a phone: quoted-printable UTF-8 with a soft line break, bare types",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
                 "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
                 "TEL;CELL;PREF:+49 170 1234567\r\nTEL;HOME;FAX:+49 30 1234\r\n"
                 "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond line, with a soft=\r\n"
                 " break\r\n"
                 "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\r\n"
                 "AAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwME\r\n\r\n"
                 "END:VCARD\r\n",
                 {{"Last", "M\x81ller"}, {"First", "J\x81rgen"}, {"Phone1", "+49 170 1234567"},
                  {"Fax", "+49 30 1234"}, {"Note1", "First line"}, {"Note2", "Second line, with a soft break"}},
                 "PHOTO 1"},
        CardCase{"Latin1AndWindows1252", "2.1 in Latin-1 and Windows-1252; a character with no byte becomes ?",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;Ren\xE9\r\n"
                 "ORG;CHARSET=windows-1252:Caf\xE9 \x80 Co\r\nEND:VCARD\r\n",
                 {{"Last", "M\x81ller"}, {"First", "Ren\x82"}, {"Company", "Caf\x82 ? Co"}}, "", 0, 1},
        CardCase{"EscapesOf40And21", "escapes of 4.0; 2.1 keeps a backslash before anything but ;",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:O\\;Neil\\\\x;Ann\\,Marie\r\n"
                 "NOTE:one\\, two\\; three\\nfour\\N\r\nEND:VCARD\r\n",
                 {{"Last", "O;Neil\\x"}, {"First", "Ann,Marie"}, {"Note1", "one, two; three"},
                  {"Note2", "four"}}},
        CardCase{"FormattedNameOnly", "no N: the formatted name splits at its last blank",
                 "begin:vcard\nversion:3.0\nfn:Mary Ann Lee\nend:vcard\n",
                 {{"First", "Mary Ann"}, {"Last", "Lee"}}},
        CardCase{"FormattedNameIsCompany", "no N and a formatted name that is the company: no names",
                 "BEGIN:VCARD\rVERSION:3.0\rFN:Acme Tools\rORG:Acme Tools\rN:;;;;\rEND:VCARD\r",
                 {{"Company", "Acme Tools"}}},
        CardCase{"ValuesCutAndLongNote", "values cut to their fields, a note of more than four lines, folds with tabs",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:A;B\r\nADR:;;;Sacra\r\n\tmento;Cali\r\n\tfornia;;\r\n"
                 "NOTE:" + std::string(130, 'x') + "\\n2\\n3\r\nEND:VCARD\r\n",
                 {{"Last", "A"}, {"First", "B"}, {"City", "Sacramento"}, {"State", "CA"}, {"Note1", std::string(60, 'x')},
                  {"Note2", std::string(60, 'x')}, {"Note3", "xxxxxxxxxx"}, {"Note4", "2"}},
                 "", 1},
        CardCase{"PreferredCellAfterHome", "a phone's 3.0 card: the preferred cell after home, photo, labels, "
                 "a province's name, ISO dates, a note wrapped at words",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nguyen;Linh;;;\r\nFN:Linh Nguyen\r\n"
                 "item1.TEL;TYPE=HOME:555-0100\r\nitem1.X-ABLabel:_$!<Home>!$_\r\n"
                 "TEL;TYPE=WORK:555-0103\r\nTEL;TYPE=CELL;TYPE=pref:555-0101\r\nTEL;TYPE=WORK,FAX:555-0102\r\n"
                 "item2.ADR;TYPE=HOME:;;12 Elm St;Montr\xC3\xA9" "al;Qu\xC3\xA9" "bec;H2X 1Y4;Canada\r\n"
                 "item2.X-ABLabel:_$!<Home>!$_\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg==\r\n"
                 "BDAY:1920-05-01\r\nX-ANNIVERSARY:2001-06-16\r\n"
                 "NOTE:Met at the conference in Lyon. She asks about the river walk every spring\\, so "
                 "bring the photos along next time. " + std::string(70, 'y') + "\r\nEND:VCARD\r\n",
                 {{"Last", "Nguyen"}, {"First", "Linh"}, {"Phone1", "555-0101"}, {"Phone2", "555-0100"},
                  {"Fax", "555-0102"}, {"Address1", "12 Elm St"}, {"City", "Montr\x82" "al"}, {"State", "QC"},
                  {"Zip", "H2X 1Y4"}, {"Country", "Canada"}, {"BirthDate", "05/01/1920"}, {"OtherDate", "06/16/2001"},
                  {"Note1", "Met at the conference in Lyon. She asks about the river walk"},
                  {"Note2", "every spring, so bring the photos along next time."},
                  {"Note3", std::string(60, 'y')}, {"Note4", std::string(10, 'y')}},
                 "X-ABLABEL 2 PHOTO 1 TEL 1"},
        CardCase{"OrganisationCards", "no N on an organisation's card: the formatted name is the company",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Hardware\r\nX-ABShowAs:COMPANY\r\nEND:VCARD\r\n",
                 {{"Company", "Acme Hardware"}}},
        CardCase{"KindOrg", "KIND:org says the same",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:org\r\nFN:City Library\r\nEND:VCARD\r\n",
                 {{"Company", "City Library"}}},
        CardCase{"LastCommaFirst", "no N, a formatted name written Last, First; a region with no code left out",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:van der Berg\\, Anna Maria\r\nADR:;;;;Bavaria;;\r\nEND:VCARD\r\n",
                 {{"Last", "van der Berg"}, {"First", "Anna Maria"}}, "", 0, 0, 1},
        CardCase{"NumberAsName", "no N, the number as the formatted name (a phone's unnamed contact): no name",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:+1 904 555 0177\r\nTEL;TYPE=CELL:+19045550177\r\nEND:VCARD\r\n",
                 {{"Phone1", "+19045550177"}}},
        CardCase{"NumberAsNameOnly", "the number as the formatted name, and no TEL: it is Phone 1",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:(217) 555-0100\r\nTEL;TYPE=FAX:555-0109\r\nEND:VCARD\r\n",
                 {{"Phone1", "(217) 555-0100"}, {"Fax", "555-0109"}}},
        CardCase{"NameWithDigits", "a name with digits among its letters stays a name",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Room 101\r\nEND:VCARD\r\n",
                 {{"First", "Room"}, {"Last", "101"}}},
        CardCase{"AddressOfOnePart", "an address of one part: the parts it lacks are empty",
                 "BEGIN:VCARD\r\nN:Lee;Ann\r\nADR:x\r\nEND:VCARD\r\n",
                 {{"Last", "Lee"}, {"First", "Ann"}, {"Address2", "x"}}},
        CardCase{"ChineseName", "a Chinese name: characters with no byte",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:\xE6\x9D\x8E;\xE5\xB0\x8F\xE9\xBE\x99\r\nEND:VCARD\r\n",
                 {{"Last", "?"}, {"First", "??"}}, "", 0, 3},
        CardCase{"OwnPropertiesAndTextBirthday", "own properties, and a text birthday as written",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann\r\nX-QUORVEL-RECORDNO:00042\r\n"
                 "X-QUORVEL-CONTACTDATE:01/02/93\r\nX-QUORVEL-OTHERDATE:spring\r\n"
                 "BDAY;VALUE=text:circa 1800\r\nEND:VCARD\r\n",
                 {{"Last", "Lee"}, {"First", "Ann"}, {"RecordNo", "00042"}, {"ContactDate", "01/02/93"},
                  {"OtherDate", "spring"}, {"BirthDate", "circa 1800"}}},
        CardCase{"TypedBirthDate", "the birth date as the book had it typed, which the card's date names",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann\r\nBDAY;X-QUORVEL-TYPED=03/04/61:19610304\r\nEND:VCARD\r\n",
                 {{"Last", "Lee"}, {"First", "Ann"}, {"BirthDate", "03/04/61"}}},
        CardCase{"QuotedPrintableInAName", "a property named with the word runs no line on past its \"=\"",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann\r\nX-ENCODING-QUOTED-PRINTABLE:a=\r\nEND:VCARD\r\n",
                 {{"Last", "Lee"}, {"First", "Ann"}}, "X-ENCODING-QUOTED-PRINTABLE 1"},
        CardCase{"StaleTypedBirthDate", "a date changed elsewhere, the typed text left as it was: the new date",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nBDAY;X-QUORVEL-TYPED=03/04/61:1970-01-01\r\nEND:VCARD\r\n",
                 {{"Last", "Lee"}, {"First", "Ann"}, {"BirthDate", "01/01/1970"}}},
        CardCase{"EmbeddedAgentCard", "2.1's embedded agent card is skipped whole",
                 "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Boss;Big\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                 "N:Friday;Girl\r\nEND:VCARD\r\nTEL:555\r\nEND:VCARD\r\n",
                 {{"Last", "Boss"}, {"First", "Big"}, {"Phone1", "555"}}, "AGENT 1"}),
    [](const ::testing::TestParamInfo<CardCase>& param) { return std::string(param.param.name); });

// A card of an e-mail address alone (as mail programs collect them) is named by its first one.
TEST_F(QvlTest, VCardReaderReadsEveryCardAndLeavesOutEmptyOnes) {
  // Four cards: a plain one after a byte order mark, one with nothing for a field, one with an
  // empty FN and two addresses, and a plain one. The literal is split after \xBF because the B of
  // BEGIN would otherwise be taken as a hex digit.
  const ReadResult r = ReadText(ReadVCards,
                                "\xEF\xBB\xBF" "BEGIN:VCARD\r\nN:One;A\r\nEND:VCARD\r\n\r\n"
                                "BEGIN:VCARD\r\nX-ANYTHING:1\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nFN:\r\nEMAIL:x@y\r\nEMAIL:z@y\r\nEND:VCARD\r\n"
                                "BEGIN:VCARD\r\nN:Two;B\r\nEND:VCARD\r\n");
  ASSERT_TRUE(r.ok) << r.error.reason;
  // Three of the four, and an ASSERT because the lines below index up to records[2].
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(ShortText(r.records[0].Last), "One");
  // The address stands in as the last name, and the whole record is compared to show that the
  // second address went nowhere else.
  EXPECT_EQ(FilledFields(r.records[1]), (Fields{{"Last", "x@y"}}));
  EXPECT_EQ(ShortText(r.records[2].Last), "Two");
  EXPECT_EQ(r.tally.skipped_empty, 1);
  // The tally runs over the whole text: the property of the card left out is in it, and both
  // addresses count as ignored although the first one also served as the name.
  EXPECT_EQ(IgnoredText(r.tally), "X-ANYTHING 1 EMAIL 2");
}

// Lines count from 1, and blank ones count too.
TEST_F(QvlTest, VCardReaderNamesTheLineOfAFault) {
  struct Case {
    std::string text;
    int64_t line;
    // A piece of the message, looked for inside the reason given, so the wording around it may
    // change.
    std::string reason;
  };
  const Case cases[] = {
      {"Name,Phone\r\nAl,555\r\n", 1, "BEGIN:VCARD expected"},
      {"BEGIN:VCARD\r\nN:A;B\r\nEND:VCARD\r\n\r\nstray text\r\n", 5, "BEGIN:VCARD expected"},
      {"BEGIN:VCARD\r\nN:A;B\r\n", 1, "the card that begins here has no END:VCARD"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nthis has no colon\r\nEND:VCARD\r\n", 3, "no \":\" after the property name"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nTEL;TYPE=\"work:555\r\nEND:VCARD\r\n", 3, "no \":\" after the property name"},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xFCller\r\nEND:VCARD\r\n", 3, "text is not UTF-8"},
      {"BEGIN:VCARD\r\nN;CHARSET=KOI8-R:\xF0\xD2\r\nEND:VCARD\r\n", 2, "CHARSET KOI8-R is not one known here"},
  };
  for (const Case& c : cases) {
    const ReadResult r = ReadText(ReadVCards, c.text);
    // EXPECT, not ASSERT, so one bad row does not hide the rows after it; the card's text is
    // printed to tell which row failed.
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.line, c.line) << c.text;
    EXPECT_NE(r.error.reason.find(c.reason), std::string::npos) << c.text << " gave " << r.error.reason;
  }
}

// Each card kept comes with its text as the file has it: line ends, folds, blank lines, a card
// nested in it, all byte for byte; a card left out comes with none.
TEST_F(QvlTest, VCardReaderGivesEachCardsTextAsTheFileHasIt) {
  // The blank line before END belongs to the card and has to come back with it.
  const std::string one = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;Al\r\nNOTE:a long\r\n  note\r\n\r\nEND:VCARD\r\n";
  // The first END:VCARD closes the nested agent card, so a reader that stopped there would hand
  // out a card cut short. The "y" after the soft line break has no leading blank, unlike a fold.
  const std::string two = "BEGIN:VCARD\nVERSION:2.1\nN:Two;Bo\nNOTE;ENCODING=QUOTED-PRINTABLE:x=\ny\n"
                          "AGENT:\nBEGIN:VCARD\nN:Agent;Cy\nEND:VCARD\nEND:VCARD\n";
  // Ends with the text itself, with no line end after END:VCARD.
  const std::string three = "BEGIN:VCARD\rN:Three\rEND:VCARD";
  // The blank lines before and between the cards are part of no card, and the X-EMPTY card is the
  // one left out.
  const std::string text = "\r\n" + one + "\n\n" + two + "BEGIN:VCARD\r\nX-EMPTY:x@y\r\nEND:VCARD\r\n" + three;
  std::vector<std::string> cards;
  ReadResult r;
  // Set before reading starts, which is why this test calls ReadVCards itself: ReadText takes no
  // tally from its caller.
  r.tally.on_card = [&](std::string_view card, const ContactRecord&, size_t index) {
    // Cards are numbered among those kept: the one left out uses up no index, so the last card
    // comes with 2, not 3.
    EXPECT_EQ(index, cards.size());
    // Copied into a string of its own, so the comparison at the end does not depend on how long
    // the view stays valid.
    cards.emplace_back(card);
  };
  LineInput in = LinesOfText(text);
  ASSERT_TRUE(ReadVCards(in, r.records, r.tally, r.error)) << r.error.reason;
  // Compares order and number as well as bytes: an extra call for the card left out would fail
  // here.
  EXPECT_EQ(cards, (std::vector<std::string>{one, two, three}));
}

}  // namespace

#include "interchange/vcard_writer.h"

#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "interchange/interchange_fixture.h"
#include "interchange/vcard_reader.h"
#include "support/qvl_test.h"

namespace {

TEST_F(QvlTest, VCardWriterWritesEveryFieldEscaped) {
  ContactRecord r = Contact("00042", "O'Neil; Jr.", "Ann", "Acme, Inc.");
  SetShortText(r.Address1, "1 Main St");
  SetShortText(r.Address2, "Suite 4");
  SetShortText(r.State, "IL");
  SetShortText(r.Zip, "62701");
  SetShortText(r.Country, "USA");
  SetShortText(r.Phone2, "555-0102");
  SetShortText(r.Fax, "555-0103");
  SetShortText(r.Note1, "back\\slash");
  SetShortText(r.Note3, "\x82t\x82");  // été
  SetShortText(r.BirthDate, "04/15/70");
  SetShortText(r.OtherDate, "n/a");
  std::string out;
  AppendVCard(r, 2026, "0123456789abcdef", out);
  EXPECT_EQ(out,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nUID;VALUE=text:quorvel-0123456789abcdef-00042\r\n"
            "FN:Ann O'Neil\\; Jr.\r\nN:O'Neil\\; Jr.;Ann;;;\r\nORG:Acme\\, Inc.\r\n"
            "ADR:;Suite 4;1 Main St;Springfield;IL;62701;USA\r\n"
            "TEL;VALUE=text;TYPE=home,voice;PREF=1:\r\nTEL;VALUE=text;TYPE=home,voice:555-0102\r\n"
            "TEL;VALUE=text;TYPE=home,fax:555-0103\r\nNOTE:back\\\\slash\\n\\n\xC3\xA9t\xC3\xA9\r\n"
            "BDAY;X-QUORVEL-TYPED=04/15/70:19700415\r\nX-QUORVEL-RECORDNO:00042\r\nX-QUORVEL-CONTACTDATE:01/02/93\r\n"
            "X-QUORVEL-OTHERDATE:n/a\r\nEND:VCARD\r\n");
}

// Every byte a field may hold goes out as the character the screen shows, among plain runs
// and escapes: a NUL as a blank, the last byte as the no-break space it stands for.
TEST_F(QvlTest, VCardWriterWritesEachByteAsItsCharacter) {
  struct Case {
    const char* company;
    size_t length;
    const char* value;
  };
  for (const Case& c : {Case{"a\0b", 3, "a b"}, Case{"\x01;x", 3, "\xE2\x98\xBA\\;x"}, Case{"ab\x7F", 3, "ab\xE2\x8C\x82"},
                        Case{"\xFF,\x82", 3, "\xC2\xA0\\,\xC3\xA9"}, Case{"plain text", 10, "plain text"}}) {
    ContactRecord r = Contact("", "", "", "");
    SetShortText(r.Company, std::string(c.company, c.length));
    std::string out;
    AppendVCard(r, 2026, {}, out);
    EXPECT_NE(out.find("\r\nORG:" + std::string(c.value) + "\r\n"), std::string::npos) << out;
  }
}

// The record says no phone's kind, its book does: readers that keep phones by kind keep them,
// and the book's reader takes them back to the same fields.
TEST_F(QvlTest, VCardWriterGivesThePhonesTheirBooksKind) {
  ContactRecord r = Contact("00042", "Lee", "Ann");
  SetShortText(r.Phone1, "555-0101");
  SetShortText(r.Phone2, "555-0102");
  SetShortText(r.Fax, "555-0103");
  const struct {
    const char* title;
    std::string tels;
  } cases[] = {
      {kPersonalTitle, "TEL;VALUE=text;TYPE=home,voice;PREF=1:555-0101\r\nTEL;VALUE=text;TYPE=home,voice:555-0102\r\n"
                       "TEL;VALUE=text;TYPE=home,fax:555-0103\r\n"},
      {kBusinessTitle, "TEL;VALUE=text;TYPE=work,voice;PREF=1:555-0101\r\nTEL;VALUE=text;TYPE=work,voice:555-0102\r\n"
                       "TEL;VALUE=text;TYPE=work,fax:555-0103\r\n"},
      {kMiscTitle, "TEL;VALUE=text;TYPE=voice;PREF=1:555-0101\r\nTEL;VALUE=text;TYPE=voice:555-0102\r\n"
                   "TEL;VALUE=text;TYPE=fax:555-0103\r\n"},
  };
  for (const auto& c : cases) {
    CurrentBookTitle = c.title;
    std::string out;
    AppendVCard(r, 2026, "", out);
    EXPECT_NE(out.find("\r\n" + c.tels), std::string::npos) << out;
    const ReadResult back = ReadText(ReadVCards, out);
    ASSERT_TRUE(back.ok && back.records.size() == 1) << c.title;
    EXPECT_EQ(FilledFields(back.records[0]), FilledFields(r)) << c.title;
  }
}

TEST_F(QvlTest, VCardWriterFoldsAt75OctetsBetweenCharacters) {
  ContactRecord r = ClearedRecord();
  // Two-octet characters from the first column on, so folds fall on every kind of boundary.
  for (auto* note : {&r.Note1, &r.Note2, &r.Note3, &r.Note4}) SetShortText(*note, std::string(60, '\x82'));
  // The single-octet letter shifts the two-octet ones after it by one column.
  SetShortText(r.Company, "a" + std::string(59, '\x81'));
  std::string out;
  AppendVCard(r, 2026, "0123456789abcdef", out);
  std::string unfolded;
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find("\r\n", start);
    // Without this stop, a missing line end would make start wrap round to 1 and the loop run
    // forever.
    ASSERT_NE(end, std::string::npos);
    const std::string line = out.substr(start, end - start);
    // The limit leaves out \r\n but counts the blank that opens a continued line. NOTE: takes 5
    // octets, so at most 35 two-octet characters fit after it.
    EXPECT_LE(line.size(), 75u) << line;
    if (line[0] == ' ') {
      // In UTF-8 the later octets of a character have 10 as their top bits: \xA9 masked with 0xC0
      // gives 0x80.
      EXPECT_NE(static_cast<uint8_t>(line[1]) & 0xC0, 0x80) << "a fold inside a character";
      unfolded += line.substr(1);
    } else {
      // The line break in front lets the search below match NOTE only at the start of a property.
      unfolded += "\n" + line;
    }
    start = end + 2;
  }
  std::string e60;
  for (int i = 0; i < 60; ++i) e60 += "\xC3\xA9";
  EXPECT_NE(unfolded.find("\nNOTE:" + e60 + "\\n" + e60 + "\\n" + e60 + "\\n" + e60 + "\n"), std::string::npos);
}

// A card's own bytes that are no UTF-8 (a group of a run of continuation bytes, kept as it
// came) are folded all the same, where the room ends, and not one is lost.
TEST_F(QvlTest, VCardFoldsALineOfNoCharactersWhereTheRoomEnds) {
  const std::string line = std::string(200, '\x9A') + ".TEL:555";
  std::string out;
  AppendFoldedLine(out, line, "\r\n");
  EXPECT_EQ(out, line.substr(0, 75) + "\r\n " + line.substr(75, 74) + "\r\n " + line.substr(149) + "\r\n");
}

}  // namespace

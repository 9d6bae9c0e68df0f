#include "interchange/vcard_rewrite.h"

#include <string>
#include <vector>

#include "interchange/interchange_fixture.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_reader.h"
#include "support/qvl_test.h"

namespace {

const std::string kBegin = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
const std::string kEnd = "END:VCARD\r\n";
const std::string kLongCompany = "International Business Machines Corporation of North America Inc";

// A card brought up to date reads back as the record in every synced field, however the card
// says what it holds: each of these cards is one the reader takes in a way its first lines do
// not show, and each keeps the lines the book has no field for.
TEST_F(QvlTest, ARewrittenCardReadsBackAsTheRecord) {
  const struct {
    const char* what;
    std::string card;
    Fields changes;
    std::vector<std::string> kept;  // texts the rewritten card holds, unfolded
  } cases[] = {
      {"a byte order mark before the card",
       "\xEF\xBB\xBF" + kBegin + "N:Lee;Ann;;;\r\nTEL:555-0100\r\n" + kEnd, {{"Phone1", "555-0199"}}, {}},
      {"a second ORG, taken once the first goes",
       kBegin + "N:Lee;Ann;;;\r\nORG:Acme\r\nORG:Acme Ltd\r\n" + kEnd, {{"Company", ""}}, {}},
      {"the preferred number, which is the first phone wherever it stands",
       kBegin + "N:Lee;Ann;;;\r\nTEL;TYPE=CELL:555-0101\r\nTEL;TYPE=WORK,PREF:555-0100\r\n" + kEnd,
       {{"Phone1", "555-0199"}}, {"TEL;TYPE=CELL:555-0101"}},
      {"a third number, which must not move into the second phone",
       kBegin + "N:Lee;Ann;;;\r\nTEL;TYPE=CELL:1\r\nTEL;TYPE=HOME:2\r\nTEL;TYPE=WORK:3\r\n" + kEnd,
       {{"Phone2", ""}}, {"TEL;TYPE=WORK:3"}},
      {"a second fax, which must not become the fax",
       kBegin + "N:Lee;Ann;;;\r\nTEL;TYPE=FAX:555-0102\r\nTEL;TYPE=FAX,HOME:555-0103\r\n" + kEnd,
       {{"Fax", ""}}, {"TEL;TYPE=FAX,HOME:555-0103"}},
      {"an anniversary, the other date where the card has none of ours",
       kBegin + "N:Lee;Ann;;;\r\nANNIVERSARY:20100612\r\n" + kEnd, {{"OtherDate", ""}}, {}},
      {"a 2.1 name in Latin-1, whose first name stays",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\r\n" + kEnd, {{"Last", "Moss"}}, {}},
      {"a line break in a name, a blank each for CR and LF",
       kBegin + "N;ENCODING=QUOTED-PRINTABLE:Lee;A=0D=0Ab;;;\r\n" + kEnd, {{"Last", "Moss"}}, {}},
      {"a company longer than its field, left as the only name",
       kBegin + "N:Lee;Ann;;;\r\nFN:Ann Lee\r\nORG:" + kLongCompany + "\r\n" + kEnd, {{"First", ""}, {"Last", ""}},
       {"ORG:" + kLongCompany}},
      {"a note longer than the book's, wrapped at its blanks",
       kBegin + "N:Lee;Ann;;;\r\nNOTE:" + [] {
         std::string words;
         for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " and so on ";
         return words;
       }() + "\r\n" + kEnd,
       {{"Note2", "called back"}}, {"word14\\nand so on word15 and so on", "word29 and so on"}},
      {"a card named by its number only, the number emptied",
       kBegin + "FN:+1 217 555 0100\r\nTEL:+1 217 555 0100\r\nNOTE:met at the fair\r\n" + kEnd, {{"Phone1", ""}}, {}},
      {"lines that end in a CR alone",
       "BEGIN:VCARD\rVERSION:3.0\rN:Lee;Ann;;;\rTEL:555-0100\rEMAIL:ann@example.org\rEND:VCARD\r",
       {{"Phone1", "555-0199"}}, {"N:Lee;Ann;;;\rTEL:555-0199\r\nEMAIL:ann@example.org\rEND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult before = ReadText(ReadVCards, c.card);
    ASSERT_TRUE(before.ok && before.records.size() == 1) << before.error.reason;
    ContactRecord record = before.records[0];
    SyncedFieldSet changed = 0;
    for (size_t i = 0; i < kSyncedFieldCount; ++i) {
      const auto change = c.changes.find(kSyncedFields[i]->name);
      if (change == c.changes.end()) continue;
      changed |= SyncedFieldSet{1} << i;
      SetRecordField(record, *kSyncedFields[i], change->second);
    }
    std::string out;
    RewriteVCard(c.card, record, changed, 2026, out);
    const ReadResult after = ReadText(ReadVCards, out);
    ASSERT_TRUE(after.ok && after.records.size() == 1) << out;
    for (const ContactField* field : kSyncedFields)
      EXPECT_EQ(FieldValue(after.records[0], *field), FieldValue(record, *field)) << field->name << " in\n" << out;
    std::string unfolded = out;
    for (size_t fold; (fold = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(fold, 3);
    for (const std::string& text : c.kept) EXPECT_NE(unfolded.find(text), std::string::npos) << text << " in\n" << out;
  }
}

}  // namespace

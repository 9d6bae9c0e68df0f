#include "interchange/vcard_rewrite.h"

#include <string>
#include <tuple>
#include <vector>

#include "interchange/interchange_fixture.h"
#include "interchange/record_card.h"
#include "interchange/vcard_reader.h"
#include "support/qvl_test.h"

namespace {

// A phone changed in the book is written on the line the reader took it from: the preferred
// number is Phone1 wherever the card lists it, and the first other is Phone2.
TEST(VCardRewriteTest, APhoneIsRewrittenOnTheLineItWasReadFrom) {
  const struct {
    const char* phones;  // the card's TEL lines
    const char* phone1;  // what the reader makes of them
    const char* after;   // the lines once Phone1 is 999 and Phone2 888
  } cases[] = {
      {"TEL;TYPE=HOME:111\r\nTEL;TYPE=CELL:222\r\n", "111", "TEL;TYPE=HOME:999\r\nTEL;TYPE=CELL:888\r\n"},
      {"TEL;TYPE=HOME:111\r\nTEL;TYPE=CELL,PREF:222\r\n", "222", "TEL;TYPE=HOME:888\r\nTEL;TYPE=CELL,PREF:999\r\n"},
      {"TEL;TYPE=HOME:111\r\nTEL;TYPE=WORK:333\r\nTEL;PREF=1:222\r\n", "222",
       "TEL;TYPE=HOME:888\r\nTEL;TYPE=WORK:333\r\nTEL;PREF=1:999\r\n"},
  };
  for (const auto& c : cases) {
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\n") + c.phones + "END:VCARD\r\n";
    ContactRecord before, after;
    ASSERT_TRUE(FieldsOfCard(card, before));
    EXPECT_EQ(ShortText(before.Phone1), c.phone1) << c.phones;
    ContactRecord edited = before;
    SetShortText(edited.Phone1, "999");
    SetShortText(edited.Phone2, "888");
    std::string out;
    RewriteVCard(card, edited, DifferingFields(before, edited), 2024, out);
    EXPECT_EQ(out, std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\n") + c.after + "END:VCARD\r\n") << c.phones;
    ASSERT_TRUE(FieldsOfCard(out, after));
    EXPECT_EQ(ShortText(after.Phone1), "999") << c.phones;
    EXPECT_EQ(ShortText(after.Phone2), "888") << c.phones;
  }
}

// In a 4.0 card a phone is a URI unless it says otherwise: the book's number goes as text.
TEST(VCardRewriteTest, APhoneOfA40CardIsWrittenAsText) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann\r\nTEL;VALUE=uri;TYPE=home:tel:+1-555-0100\r\nEND:VCARD\r\n";
  ContactRecord before, after;
  ASSERT_TRUE(FieldsOfCard(card, before));
  ContactRecord edited = before;
  SetShortText(edited.Phone1, "555 0199");
  SetShortText(edited.Fax, "555 0198");
  std::string out;
  RewriteVCard(card, edited, DifferingFields(before, edited), 2024, out);
  EXPECT_EQ(out, "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann\r\nTEL;TYPE=home;VALUE=text:555 0199\r\n"
                 "TEL;VALUE=text;TYPE=home,fax:555 0198\r\nEND:VCARD\r\n");
  ASSERT_TRUE(FieldsOfCard(out, after));
  EXPECT_EQ(DifferingFields(after, edited), 0u);
}

// The card as the book gives it out: the record's UID after VERSION, its number and contact
// date before the card's end, in place of the card's own; the lines of a nested card and a
// quoted-printable value's continuation are no properties of the card's, whatever they read.
TEST(VCardRewriteTest, TheBooksOwnPropertiesGoOnTheCardAndNothingElseChanges) {
  const std::string card =
      "BEGIN:VCARD\nVERSION:2.1\nN:Lee;Ann\nNOTE;ENCODING=QUOTED-PRINTABLE:one=\nUID:not a uid\n"
      "X-QUORVEL-RECORDNO:00099\nAGENT:\nBEGIN:VCARD\nUID:agent-uid\nEND:VCARD\nEND:VCARD\n";
  ContactRecord r;
  ASSERT_TRUE(FieldsOfCard(card, r));
  SetShortText(r.RecordNo, "00001");
  SetShortText(r.ContactDate, "05/06/24");
  const std::string own =
      "BEGIN:VCARD\nVERSION:2.1\nUID;VALUE=text:quorvel-0123456789abcdef-00001\nN:Lee;Ann\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE:one=\nUID:not a uid\nAGENT:\nBEGIN:VCARD\nUID:agent-uid\nEND:VCARD\n"
      "X-QUORVEL-RECORDNO:00001\nX-QUORVEL-CONTACTDATE:05/06/24\nEND:VCARD\n";
  std::string out;
  RewriteVCardOfBook(card, r, 0, 2024, "0123456789abcdef", out);
  EXPECT_EQ(out, own);
  // A field changed too: the same, but for that field's line.
  ContactRecord edited = r;
  SetShortText(edited.Last, "Moss");
  out.clear();
  RewriteVCardOfBook(card, edited, DifferingFields(r, edited), 2024, "0123456789abcdef", out);
  std::string want = own;
  want.replace(want.find("N:Lee;Ann\n"), 10, "N:Moss;Ann;;;\n");
  want.replace(want.find("X-QUORVEL-RECORDNO"), 0, "FN:Ann Moss\n");
  EXPECT_EQ(out, want);
  // A card's own UID where no folder id is at hand, and one folded before its ":".
  for (const std::string& kept : {std::string("BEGIN:VCARD\r\nUID:phone-1\r\nN:Lee;Ann\r\nEND:VCARD\r\n"),
                                  std::string("BEGIN:VCARD\r\nUI\r\n D:phone-1\r\nN:Lee;Ann\r\nEND:VCARD\r\n")}) {
    out.clear();
    RewriteVCardOfBook(kept, r, 0, 2024, "", out);
    EXPECT_EQ(out, kept.substr(0, kept.size() - 11) + "X-QUORVEL-RECORDNO:00001\r\nX-QUORVEL-CONTACTDATE:05/06/24\r\n"
                                                     "END:VCARD\r\n");
  }
}

// The book's own properties go on a card in step however its lines name them: a UID with no
// ":" on its line is no UID, a grouped one or one in small letters is, and so is one folded
// before its ":" (which the whole rewrite takes); a 2.1 card's last line keeps its lack of a
// line end. A card's plan gives the same card, where the card's own lines that go are its
// UID and its book fields (a line between them that stays leaves the card with none).
TEST(VCardRewriteTest, TheBooksOwnPropertiesFindTheLinesThatNameThemSo) {
  const std::string uid = "UID;VALUE=text:quorvel-0123456789abcdef-00001\r\n";
  const std::string own = "X-QUORVEL-RECORDNO:00001\r\nX-QUORVEL-CONTACTDATE:05/06/24\r\n";
  const struct {
    std::string card, want;
    bool planned;  // the plain form of most cards
  } cases[] = {
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID;X=1\r\nN:Lee;Ann\r\nEND:VCARD\r\n",
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + uid + "UID;X=1\r\nN:Lee;Ann\r\n" + own + "END:VCARD\r\n", true},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nitem1.UID:x\r\nN:Lee;Ann\r\nuid:y\r\nEND:VCARD\r\n",
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + uid + "N:Lee;Ann\r\n" + own + "END:VCARD\r\n", true},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nN:Lee;Ann\r\nX-QUORVEL-RECORDNO:7\r\nFN:Ann Lee\r\nEND:VCARD\r\n",
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + uid + "N:Lee;Ann\r\nFN:Ann Lee\r\n" + own + "END:VCARD\r\n", false},
      {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID;X=1\r\n :x\r\nN:Lee;Ann\r\nEND:VCARD\r\n",
       "BEGIN:VCARD\r\nVERSION:3.0\r\n" + uid + "N:Lee;Ann\r\n" + own + "END:VCARD\r\n", false},
      {"BEGIN:VCARD\r\nversion:2.1\r\nN:Lee;Ann\r\nx-quorvel-recordno:7\r\nEND:VCARD",
       "BEGIN:VCARD\r\nversion:2.1\r\n" + uid + "N:Lee;Ann\r\n" + own + "END:VCARD", true},
      {"BEGIN:VCARD\nVERSION:3.0\nUID:x\nN:Lee;Ann\nX-QUORVEL-RECORDNO:7\nX-QUORVEL-CONTACTDATE:1\nEND:VCARD\n",
       "BEGIN:VCARD\nVERSION:3.0\nUID;VALUE=text:quorvel-0123456789abcdef-00001\nN:Lee;Ann\n"
       "X-QUORVEL-RECORDNO:00001\nX-QUORVEL-CONTACTDATE:05/06/24\nEND:VCARD\n",
       true},
  };
  ContactRecord r = ClearedRecord();
  SetShortText(r.First, "Ann");
  SetShortText(r.Last, "Lee");
  SetShortText(r.RecordNo, "00001");
  SetShortText(r.ContactDate, "05/06/24");
  for (const auto& c : cases) {
    std::string out;
    RewriteVCardOfBook(c.card, r, 0, 2024, "0123456789abcdef", out);
    EXPECT_EQ(out, c.want) << c.card;
    // By the card's plan, where it has one, the same card without its lines looked at.
    const BookFieldsPlan plan = PlanOfBookFields(c.card);
    EXPECT_EQ(plan.flags != 0, c.planned) << c.card;
    out.clear();
    RewriteVCardOfBook(c.card, r, 0, 2024, "0123456789abcdef", out, plan);
    EXPECT_EQ(out, c.want) << c.card;
  }
}

// A card's plan tells whether it names its contact itself, as the reader finds an FN: in any
// case, grouped, folded; not a name that only starts so, nor a card with none.
TEST(VCardRewriteTest, APlanTellsWhetherTheCardNamesItsContact) {
  const struct {
    const char* lines;
    bool names;
  } cases[] = {
      {"FN:Ann Lee\r\n", true},          {"fn:Ann Lee\r\n", true},   {"item1.FN:Ann Lee\r\n", true},
      {"FN:Ann\r\n  Lee\r\n", true},     {"FNX:Ann Lee\r\n", false}, {"NOTE:FN:Ann\r\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\n") + c.lines + "END:VCARD\r\n";
    const BookFieldsPlan plan = PlanOfBookFields(card);
    EXPECT_NE(plan.flags, 0u) << card;
    EXPECT_EQ(PlanNamesContact(plan), c.names) << card;
  }
}

// The plan an import makes from the lines its reader found is the plan of the card's own
// lines, whatever the card's lines are like: line ends, folds, soft breaks, groups, case,
// blank lines, a nested card, the book's fields anywhere, a byte order mark.
TEST(VCardRewriteTest, APlanFromTheReadersLinesIsTheCardsOwn) {
  const std::string cards[] = {
      "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nUID:x\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\nVERSION:2.1\nN:Lee;Ann\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\nUID:b\nEND:VCARD\n",
      "BEGIN:VCARD\rVERSION:4.0\rN:Lee;Ann\ruid:u\rfn:Ann\rEND:VCARD\r",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nUID:a\r\n b\r\nitem1.FN:Ann\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nF\r\n N:Ann\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\n\r\n   \r\nEMAIL:a@b\r\nUID:1\r\nUID:2\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nAGENT:\r\nBEGIN:VCARD\r\nUID:c\r\nFN:Cy\r\nEND:VCARD\r\n"
      "X-QUORVEL-RECORDNO:00001\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nx-quorvel-contactdate:05/06/24\r\nTEL:1\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nN:Lee;Ann\r\nX-QUORVEL-RECORDNO:00001\r\nX-QUORVEL-CONTACTDATE:05/06/24\r\nEND:VCARD\r\n",
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nPHOTO;ENCODING=b:AAAA\r\n BBBB\r\nEND:VCARD",
  };
  std::string file;
  for (const std::string& card : cards) file += card;
  ImportTally tally;
  size_t read = 0;
  tally.on_card = [&](std::string_view card, const ContactRecord&, size_t) {
    ASSERT_NE(tally.card_lines, nullptr);
    const BookFieldsPlan by_lines = PlanOfBookFields(card, tally.card_lines), own = PlanOfBookFields(card);
    EXPECT_EQ(std::tie(by_lines.uid_begin, by_lines.uid_end, by_lines.book_at, by_lines.tail_at, by_lines.flags),
              std::tie(own.uid_begin, own.uid_end, own.book_at, own.tail_at, own.flags))
        << card;
    ++read;
  };
  std::vector<ContactRecord> records;
  ReadError error;
  LineInput in = LinesOfText(file);
  ASSERT_TRUE(ReadVCards(in, records, tally, error)) << error.reason;
  EXPECT_EQ(read, std::size(cards));
}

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
      {"a birth date typed anew, the typed text the card had before gone with its date",
       kBegin + "N:Lee;Ann;;;\r\nBDAY;X-QUORVEL-TYPED=03/04/61:19610304\r\n" + kEnd, {{"BirthDate", "1961-05-06"}},
       {"BDAY;X-QUORVEL-TYPED=1961-05-06:19610506"}},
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
      {"a company's card, named by its company, the company emptied",
       kBegin + "FN:Acme Ltd\r\nORG:Acme Ltd\r\nTEL:555-0100\r\n" + kEnd, {{"Company", ""}}, {}},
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

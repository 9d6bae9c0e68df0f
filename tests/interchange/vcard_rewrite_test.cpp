#include "interchange/vcard_rewrite.h"

#include <string>

#include "interchange/record_card.h"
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
                 "TEL;VALUE=text;TYPE=fax:555 0198\r\nEND:VCARD\r\n");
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

}  // namespace

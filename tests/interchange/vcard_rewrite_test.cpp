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

}  // namespace

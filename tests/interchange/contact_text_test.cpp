#include "interchange/contact_text.h"

#include <string>

#include "interchange/mail_query.h"
#include "interchange/record_card.h"
#include "support/qvl_test.h"

namespace {

std::string PhoneCard() { return ReadFile(std::string(QVL_SOURCE_DIR) + "/tests/interchange/data/phone-rfc6350.vcf"); }

ContactRecord RecordOf(const std::string& card) {
  ContactRecord r;
  EXPECT_TRUE(FieldsOfCard(card, r));
  SetShortText(r.RecordNo, "00001");
  SetShortText(r.ContactDate, "05/06/24");
  return r;
}

// The record's fields under the screen's labels, then the card's every property as a person
// reads it: types and labels in words, structured values in lines, data by its size.
TEST(ContactTextTest, ShowsTheRecordThenEveryPropertyOfTheCard) {
  const std::string card = PhoneCard();
  const ContactRecord r = RecordOf(card);
  const std::string record_part =
      "Record #      00001\n"
      "Contact Date: 05/06/24\n"
      "First:        Malgorzata Zofia\n"
      "Last:         Wisniewska\n"
      "Company:      Przyklad Sp. z o.o., Dzial Sprzedazy\n"
      "Address1:     ul. Dluga 5 m. 3\n"
      "City:         Krak\xC3\xB3w\n"
      "Zip:          30-001\n"
      "Country:      Polska\n"
      "Phone 1:      +48-600-100-200\n"
      "Phone 2:      +48-22-111-22-33\n"
      "Note1:        Poznalysmy sie w Gdansku.\n"
      "Birth date:   04/15\n";
  EXPECT_EQ(ContactText(r, ""), record_part);
  const std::string shown = ContactText(r, card);
  ASSERT_EQ(shown.substr(0, record_part.size()), record_part);
  EXPECT_EQ(shown.substr(record_part.size()),
            "\nOn the card:\n"
            "Name:                 Ma\xC5\x82gorzata Zofia Wi\xC5\x9Bniewska\n"
            "Nickname:             Gosia\n"
            "Company:              Przyk\xC5\x82" "ad Sp. z o.o., Dzia\xC5\x82 Sprzeda\xC5\xBCy\n"
            "Title:                Kierownik\n"
            "E-mail (home):        gosia@example.pl\n"
            "E-mail (work):        m.wisniewska@przyklad.example.com\n"
            "E-mail:               gosia.w@example.org\n"
            "Phone (mobile):       +48-600-100-200\n"
            "Phone (home):         +48-22-111-22-33\n"
            "Phone (work):         +48-22-999-00-00;ext=12\n"
            "Phone (dzia\xC5\x82ka):      +48-500-300-400\n"
            "Address (home):       ul. D\xC5\x82uga 5 m. 3\n"
            "                      Krak\xC3\xB3w ma\xC5\x82opolskie 30-001\n"
            "                      Polska\n"
            "Address (work):       Budynek B\n"
            "                      ul. Prosta 51\n"
            "                      Warszawa mazowieckie 00-838\n"
            "                      Polska\n"
            "Web page (home):      https://gosia.example.pl/\n"
            "Groups:               rodzina, przyjaciele\n"
            "Birthday:             04/15\n"
            "Note:                 Pozna\xC5\x82y\xC5\x9Bmy si\xC4\x99 w Gda\xC5\x84sku.\n"
            "X-PHONETIC-LAST-NAME: Wishnyevska\n"
            "Photo:                (90 bytes)\n");
}

// A 2.1 card: quoted-printable in its own character set, bare types, a photo in base64 over
// lines, a name only in N, a control character that must not reach the terminal.
TEST(ContactTextTest, ReadsOldCardsAsTheyWroteThem) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\n"
      "TEL;WORK;FAX:+49 30 1234\r\n"
      "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Zeile 1=0D=0AZeile=\r\n 2 =E2=82=AC\r\n"
      "X-BELL:ring\x07ring\r\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:AAAA\r\n BBBB\r\n\r\nEND:VCARD\r\n";
  ContactRecord r = ClearedRecord();
  SetShortText(r.Last, "M\x81ller");
  EXPECT_EQ(ContactText(r, card),
            "Last: M\xC3\xBCller\n"
            "\nOn the card:\n"
            "Name:              J\xC3\xBCrgen M\xC3\xBCller\n"
            "Phone (work, fax): +49 30 1234\n"
            "Note:              Zeile 1\n"
            "                   Zeile 2 \xE2\x82\xAC\n"
            "X-BELL:            ring?ring\n"
            "Photo (jpeg):      (6 bytes)\n");
}

struct QueryCase {
  const char* query;
  std::vector<std::string> addresses;
};

// A query finds every address of a contact it finds by name, nickname or company, letters
// compared as the search compares them and a letter outside code page 437 as its nearest;
// else only the addresses it is found in.
TEST(MailQueryTest, FindsTheAddressesOfTheContactsItNames) {
  const std::string card = PhoneCard();
  const ContactRecord r = RecordOf(card);
  const std::vector<std::string> all = {"gosia@example.pl", "m.wisniewska@przyklad.example.com",
                                        "gosia.w@example.org"};
  const QueryCase cases[] = {
      {"gosia", all},  {"WISN", all},        {"wi\xC5\x9Bn", all},  {"dzia\xC5\x82", all},
      {"zofia wi", all}, {"example.org", {"gosia.w@example.org"}}, {"example", all},
      {"@EXAMPLE.PL", {"gosia@example.pl"}}, {"nobody", {}},
  };
  for (const QueryCase& c : cases) {
    std::vector<MailAddress> found;
    FindMailAddresses(r, card, c.query, found);
    std::vector<std::string> addresses;
    for (const MailAddress& a : found) addresses.push_back(a.address);
    EXPECT_EQ(addresses, c.addresses) << c.query;
  }
  // A record whose card holds no address gives none, whatever it matches.
  std::vector<MailAddress> found;
  FindMailAddresses(r, "", "Wisniewska", found);
  EXPECT_TRUE(found.empty());
}

// The answer as the mail programs read it: a line of text first, then address, name and note.
TEST(MailQueryTest, AnswersInTheLinesMailProgramsRead) {
  const std::string card = PhoneCard();
  std::vector<MailAddress> found;
  FindMailAddresses(RecordOf(card), card, "example.org", found);
  ContactRecord plain = ClearedRecord();
  SetShortText(plain.First, "Ann");
  SetShortText(plain.Company, "Lee & Co");
  // A tab in the card's name would end the column: it is a blank.
  FindMailAddresses(plain, "BEGIN:VCARD\r\nFN:Ann\tB\r\nEMAIL:ann@lee.example\r\nEND:VCARD\r\n", "ann", found);
  EXPECT_EQ(MailQueryAnswer(found, "qvl.db"),
            "2 e-mail addresses found in qvl.db\n"
            "gosia.w@example.org\tMa\xC5\x82gorzata Zofia Wi\xC5\x9Bniewska\tPrzyk\xC5\x82" "ad Sp. z o.o., Dzia\xC5\x82 "
            "Sprzeda\xC5\xBCy\n"
            "ann@lee.example\tAnn B\tLee & Co\n");
  EXPECT_EQ(MailQueryAnswer({}, "qvlbus.db"), "0 e-mail addresses found in qvlbus.db\n");
}

}  // namespace

#include "interchange/record_card.h"

#include <string>

#include "db/book_fingerprint.h"
#include "db/record_numbers.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_writer.h"
#include "support/qvl_test.h"

namespace {

constexpr const char* kFolder = "0123456789abcdef";

const std::string kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\n"
    "N:Nowak;\xC5\x81ukasz;;;\r\nFN:\xC5\x81ukasz Nowak\r\nNICKNAME:\xC5\x81uki\r\n"
    "EMAIL;type=INTERNET;type=HOME;type=pref:lukasz@example.org\r\n"
    "item1.TEL;type=CELL;type=VOICE;type=pref:+48 600 100 200\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n"
    "TEL;type=HOME;type=VOICE:+48 22 111 22 33\r\nUID:6f1c-phone\r\nEND:VCARD\r\n";

ContactRecord Read(const std::string& card) {
  ContactRecord r;
  EXPECT_TRUE(FieldsOfCard(card, r)) << card;
  SetShortText(r.RecordNo, "00001");
  SetShortText(r.ContactDate, "05/06/24");
  return r;
}

std::string Made(const ContactRecord& r) {
  std::string card;
  AppendVCard(r, 2024, kFolder, card);
  return card;
}

// The card of a record as qvl writes it holds nothing more, whatever folder's UID it carries;
// anything else a card holds, or any way of its own of writing it, keeps it.
TEST(RecordCardTest, OnlyACardThatHoldsMoreThanItsRecordIsKept) {
  ContactRecord r = Read(kPhoneCard);
  const std::string own = Made(r);
  std::string made;
  EXPECT_FALSE(CardHoldsMore(own, r, 2024, made));
  std::string other_folder = own;
  other_folder.replace(other_folder.find("0123456789abcdef"), 16, "fedcba9876543210");
  EXPECT_FALSE(CardHoldsMore(other_folder, r, 2024, made));
  const std::string end = "END:VCARD\r\n";
  const std::string before_end = own.substr(0, own.size() - end.size());
  const struct {
    const char* what;
    std::string card;
  } kept[] = {
      {"an e-mail address", before_end + "EMAIL:l@example.org\r\n" + end},
      {"a phone's type", [&] {
         std::string c = own;
         const std::string tel = "TEL;VALUE=text;TYPE=home,voice;PREF=1";
         c.replace(c.find(tel), tel.size(), "TEL;TYPE=CELL");
         return c;
       }()},
      {"another version", "BEGIN:VCARD\r\nVERSION:3.0" + own.substr(own.find("\r\nUID"))},
      {"its own line ends", [&] {
         std::string c;
         for (const char ch : own)
           if (ch != '\r') c += ch;
         return c;
       }()},
      {"letters outside code page 437", kPhoneCard},
  };
  for (const auto& c : kept) EXPECT_TRUE(CardHoldsMore(c.card, r, 2024, made)) << c.what;
}

class RecordCardFileTest : public QvlTest {
 protected:
  // The book holding record, and the card kept for it, in step with fields.
  void Keep(const ContactRecord& record, const std::string& card, const ContactRecord& fields) {
    const std::string book(reinterpret_cast<const char*>(&record), sizeof record);
    WriteFile("qvl.db", book);
    CardsChange change;
    BeginCardsChange("qvl.db", change);
    AddChangedCard(change, card, SyncedFieldsHash(fields), PackedRecordNumber(record.RecordNo));
    BookFingerprint f;
    AddToFingerprint(f, book.data(), book.size());
    FinishCardsChange(change, FingerprintOfBook("none"), 0, FingerprintValue(f), static_cast<int64_t>(book.size()));
  }
  std::string CardOf(const ContactRecord& r) {
    BookCards cards;
    std::string reason, out;
    EXPECT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
    AppendCardOfRecord(cards, r, 2024, kFolder, out);
    CloseBookCards(cards);
    return out;
  }
};

// The kept card comes out as it came, but for the book's own properties; a field changed in
// the book changes its line and nothing else.
TEST_F(RecordCardFileTest, TheCardOfARecordIsItsKeptCardWithTheRecordsFields) {
  const ContactRecord r = Read(kPhoneCard);
  Keep(r, kPhoneCard, r);
  const std::string head =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\n"
      "N:Nowak;\xC5\x81ukasz;;;\r\nFN:\xC5\x81ukasz Nowak\r\nNICKNAME:\xC5\x81uki\r\n"
      "EMAIL;type=INTERNET;type=HOME;type=pref:lukasz@example.org\r\n"
      "item1.TEL;type=CELL;type=VOICE;type=pref:+48 600 100 200\r\nitem1.X-ABLabel:_$!<Mobile>!$_\r\n";
  const std::string tail =
      "UID;VALUE=text:quorvel-0123456789abcdef-00001\r\n"
      "X-QUORVEL-RECORDNO:00001\r\nX-QUORVEL-CONTACTDATE:05/06/24\r\nEND:VCARD\r\n";
  EXPECT_EQ(CardOf(r), head + "TEL;type=HOME;type=VOICE:+48 22 111 22 33\r\n" + tail);

  ContactRecord edited = r;
  SetShortText(edited.Phone2, "+48 22 999 99 99");
  EXPECT_EQ(CardOf(edited), head + "TEL;type=HOME;type=VOICE:+48 22 999 99 99\r\n" + tail);

  // A record with no card kept has the writer's.
  ContactRecord other = r;
  SetShortText(other.RecordNo, "00002");
  EXPECT_EQ(CardOf(other), Made(other));
}

// A kept card without a formatted name of its own (servers refuse such a card) is given the
// writer's; one in a group counts as its own.
TEST_F(RecordCardFileTest, ACardGivenOutAlwaysHasAFormattedName) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bell;Bo;;;\r\nEMAIL:bo@example.org\r\nEND:VCARD\r\n";
  ContactRecord r = Read(card);
  Keep(r, card, r);
  EXPECT_EQ(CardOf(r),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID;VALUE=text:quorvel-0123456789abcdef-00001\r\nN:Bell;Bo;;;\r\n"
            "EMAIL:bo@example.org\r\nX-QUORVEL-RECORDNO:00001\r\nX-QUORVEL-CONTACTDATE:05/06/24\r\n"
            "FN:Bo Bell\r\nEND:VCARD\r\n");
  const std::string grouped = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Bell;Bo;;;\r\nitem1.FN:Bo\r\nEND:VCARD\r\n";
  r = Read(grouped);
  Keep(r, grouped, r);
  EXPECT_EQ(CardOf(r).find("\nFN"), std::string::npos);
}

// Where the book fits neither generation of its cards, a card is used only while it names the
// record's contact: a phone changed by an older program keeps the card, another contact under
// the number does not take it.
TEST_F(RecordCardFileTest, ABookChangedElsewhereUsesOnlyCardsThatNameItsContacts) {
  const ContactRecord r = Read(kPhoneCard);
  Keep(r, kPhoneCard, r);
  ContactRecord edited = r;
  SetShortText(edited.Phone2, "555-0100");
  WriteFile("qvl.db", std::string(reinterpret_cast<const char*>(&edited), sizeof edited));
  EXPECT_NE(CardOf(edited).find("NICKNAME:\xC5\x81uki\r\nEMAIL;"), std::string::npos);
  EXPECT_NE(CardOf(edited).find("TEL;type=HOME;type=VOICE:555-0100\r\n"), std::string::npos);

  ContactRecord stranger = r;
  SetShortText(stranger.First, "Anna");
  SetShortText(stranger.Last, "Kowalska");
  WriteFile("qvl.db", std::string(reinterpret_cast<const char*>(&stranger), sizeof stranger));
  EXPECT_EQ(CardOf(stranger), Made(stranger));
}

}  // namespace

#include "interchange/import_cards.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "db/book_fingerprint.h"
#include "db/contact_fixture.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/export_book.h"
#include "interchange/import_book.h"
#include "interchange/interchange_fixture.h"
#include "interchange/record_card.h"
#include "interchange/vcard_rewrite.h"
#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

std::string PhoneCard() { return ReadFile(std::string(QVL_SOURCE_DIR) + "/tests/interchange/data/phone-rfc6350.vcf"); }

bool Import(const std::string& text, const std::string& book = "qvl.db", ImportSummary* out = nullptr,
            ImportOptions options = {}) {
  WriteFile("in.vcf", text);
  DosFile in;
  std::string reason;
  EXPECT_TRUE(FileTryOpenInput(in, "in.vcf", reason)) << reason;
  LineInput lines = LinesOfFile(in);
  ImportSummary summary;
  ReadError error;
  const bool ok = ImportContacts(lines, ContactFormat::VCard, book, summary, error, options);
  FileTryClose(in);
  if (out != nullptr) *out = summary;
  return ok;
}

// A card's content lines, unfolded, as a set; the book's own properties (UID, record number,
// contact date), which the book gives anew, left out.
std::multiset<std::string> Properties(const std::string& card) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  std::multiset<std::string> set;
  for (const CardLine& line : lines) {
    const std::string& t = line.text;
    if (t.rfind("UID", 0) == 0 || t.rfind("X-QUORVEL-RECORDNO:", 0) == 0 || t.rfind("X-QUORVEL-CONTACTDATE:", 0) == 0)
      continue;
    set.insert(t);
  }
  return set;
}

// A phone's card imported and exported again keeps every property it had, byte for byte; so
// does the export imported into a folder of its own and exported from there.
TEST_F(QvlTest, APhonesCardComesBackWithEveryProperty) {
  const std::string card = PhoneCard();
  ASSERT_TRUE(Import(card));
  const std::multiset<std::string> want = Properties(card);
  for (const char* property : {"EMAIL;TYPE=home;PREF=1:gosia@example.pl", "EMAIL;TYPE=work:m.wisniewska@przyklad.example.com",
                               "EMAIL:gosia.w@example.org", "TEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:+48-600-100-200",
                               "item1.TEL;VALUE=uri:tel:+48-500-300-400", "item1.X-ABLabel:dzia\xC5\x82ka",
                               "NICKNAME:Gosia", "URL;TYPE=home:https://gosia.example.pl/",
                               "CATEGORIES:rodzina,przyjaciele", "X-PHONETIC-LAST-NAME:Wishnyevska"})
    EXPECT_EQ(want.count(property), 1u) << property;
  const std::string exported = Exported();
  EXPECT_EQ(Properties(exported), want);
  EXPECT_NE(exported.find("X-QUORVEL-RECORDNO:00001\r\n"), std::string::npos) << exported;
  // The cards carry the new book's own fingerprint: the book fits them, not only by number.
  BookCards cards;
  std::string reason;
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  EXPECT_TRUE(CardsFitBook(cards));
  CloseBookCards(cards);
  // The record holds the letters of code page 437 nearest to the card's.
  EXPECT_EQ(BookNames("qvl.db"), (std::vector<std::string>{"Wisniewska,Malgorzata Zofia#00001"}));
  EXPECT_EQ(ShortText(ReadBook("qvl.db")[0].State), "");  // małopolskie has no two-letter code

  std::filesystem::create_directory("other");
  ASSERT_EQ(::chdir("other"), 0);
  ASSERT_TRUE(Import(exported));
  EXPECT_EQ(Properties(Exported()), want);
  ASSERT_EQ(::chdir(".."), 0);
}

// A book that keeps cards gives its CSV their e-mail addresses and its phones' labels; one that
// keeps none, the fields alone.
TEST_F(QvlTest, TheCsvOfABookWithCardsHasTheirAddressesAndLabels) {
  ASSERT_TRUE(Import(PhoneCard()));
  const std::string csv = Exported("qvl.db", ContactFormat::Csv);
  const std::string header = csv.substr(0, csv.find("\r\n"));
  EXPECT_EQ(header.substr(header.find(",ContactDate,") + 13),
            "E-mail Address,E-mail 2 Address,E-mail 3 Address,Phone1 Label,Phone2 Label");
  EXPECT_NE(csv.find(",gosia@example.pl,m.wisniewska@przyklad.example.com,gosia.w@example.org,mobile,home\r\n"),
            std::string::npos)
      << csv;
  WriteFile("plain.db", BookBytes({Contact("00007", "Lee", "Ann")}));
  EXPECT_EQ(Exported("plain.db", ContactFormat::Csv).find("E-mail"), std::string::npos);
}

// A field changed in the book changes its line of the kept card and nothing else; a contact
// whose card holds nothing more than its record (qvl's own export) keeps no card at all.
TEST_F(QvlTest, TheKeptCardFollowsTheRecordAndOnlyCardsWithMoreAreKept) {
  ASSERT_TRUE(Import(PhoneCard()));
  const std::string before = Exported();
  UseBook("qvl.db");
  ContactRecord r = ReadBook("qvl.db")[0];
  SetShortText(r.Phone2, "+48 22 555 55 55");
  ReplaceRecord(r);
  const std::string after = Exported();
  std::multiset<std::string> changed = Properties(before);
  changed.erase(changed.find("TEL;VALUE=uri;TYPE=\"home,voice\":tel:+48-22-111-22-33"));
  changed.insert("TEL;TYPE=\"home,voice\";VALUE=text:+48 22 555 55 55");  // a text now, no URI
  EXPECT_EQ(Properties(after), changed);

  WriteFile("plain.db", BookBytes({Contact("00007", "Lee", "Ann"), Contact("00008", "Moss", "Al")}));
  const std::string plain = Exported("plain.db");
  ASSERT_TRUE(Import(plain, "copy.db"));
  EXPECT_FALSE(FileThere("copy.crd"));
  EXPECT_FALSE(FileThere("copy.crd$"));
  EXPECT_EQ(Exported("copy.db"), plain);
}

// An Edit rewrites the kept card's lines of the fields it changed and nothing else; a record
// without a kept card still has none.
TEST_F(QvlTest, AnEditRewritesOnlyTheChangedLinesOfTheKeptCard) {
  const std::string card = PhoneCard();
  ASSERT_TRUE(Import(card));
  ASSERT_TRUE(Import("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Al Moss\r\nN:Moss;Al;;;\r\nEND:VCARD\r\n", "plain.db"));
  const ContactRecord before = ReadBook("qvl.db")[0];
  ContactRecord after = before;
  SetShortText(after.Phone2, "+48 22 555 55 55");
  BookCards cards;
  std::string reason;
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  CardsChange change;
  BeginCardsChange("qvl.db", change);
  ASSERT_TRUE(EditKeptCard(cards, before, after, 2024, change));
  EXPECT_FALSE(EditKeptCard(cards, before, before, 2024, change));
  // The book stays as it is here: its cards are the new ones.
  const uint64_t book = FingerprintOfBook("qvl.db");
  FinishCardsChange(change, book, sizeof before, book, sizeof before);
  CloseBookCards(cards);
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  std::string want = card;
  const std::string phone = "TEL;VALUE=uri;TYPE=\"home,voice\":tel:+48-22-111-22-33";
  want.replace(want.find(phone), phone.size(), "TEL;TYPE=\"home,voice\";VALUE=text:+48 22 555 55 55");
  std::string text;
  ReadCardText(cards, cards.entries.at(0), text);
  EXPECT_EQ(text, want);
  CloseBookCards(cards);

  EXPECT_FALSE(FileThere("plain.crd"));  // the writer's own card: none kept
  ASSERT_TRUE(OpenBookCards("plain.db", cards, reason));
  ContactRecord moss = ReadBook("plain.db")[0], edited = moss;
  SetShortText(edited.Phone1, "555");
  BeginCardsChange("plain.db", change);
  EXPECT_FALSE(EditKeptCard(cards, moss, edited, 2024, change));
  AbandonCardsChange(change);
  CloseBookCards(cards);
}

// A card that comes back under its record's UID takes the place of the kept one; one that now
// holds no more than its record leaves none behind.
TEST_F(QvlTest, AReimportedCardTakesThePlaceOfTheKeptOne) {
  ASSERT_TRUE(Import(PhoneCard()));
  std::string exported = Exported();
  exported.replace(exported.find("NICKNAME:Gosia"), 14, "NICKNAME:Go\\,sia");
  ImportSummary summary;
  ASSERT_TRUE(Import(exported, "qvl.db", &summary));
  EXPECT_EQ(summary.unchanged, 1);
  EXPECT_NE(Exported().find("NICKNAME:Go\\,sia\r\n"), std::string::npos);

  WriteFile("plain.db", BookBytes({Contact("00001", "Wisniewska", "Malgorzata Zofia")}));
  std::string own = Exported("plain.db");
  ASSERT_TRUE(Import(own, "qvl.db", &summary));
  EXPECT_EQ(summary.replaced, 1);
  EXPECT_EQ(Properties(Exported()), Properties(own));
}

// The screen's Edit and Delete, through the store, reach the kept card in the book's change:
// the card's changed line only, then no card; the old book keeps finding its own (the undo's).
TEST_F(QvlTest, TheScreensEditAndDeleteReachTheKeptCard) {
  const std::string card = PhoneCard();
  ASSERT_TRUE(Import(card));
  FollowRecordChanges(FollowRecordChange);
  const ContactRecord before = ReadBook("qvl.db")[0];
  ContactRecord after = before;
  SetShortText(after.Company, "Przyklad");
  ReplaceRecord(after);
  BookCards cards;
  std::string reason;
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  EXPECT_TRUE(CardsFitBook(cards));
  const CardEntry* entry = FindCardEntry(cards, PackedRecordNumber(after.RecordNo));
  ASSERT_NE(entry, nullptr);
  std::string want = card;
  const std::string org = "ORG:Przyk\xC5\x82" "ad Sp. z o.o.;Dzia\xC5\x82 Sprzeda\xC5\xBC" "y";
  ASSERT_NE(want.find(org), std::string::npos);
  want.replace(want.find(org), org.size(), "ORG:Przyklad");
  EXPECT_EQ(std::string(CardText(cards, *entry)), want);
  CloseBookCards(cards);

  DeleteRecord(after);
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  EXPECT_EQ(FindCardEntry(cards, PackedRecordNumber(after.RecordNo)), nullptr);
  CloseBookCards(cards);
  // The book before the Delete, put back, finds its card again.
  std::filesystem::copy_file("qvl.db~", "qvl.db", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  EXPECT_NE(FindCardEntry(cards, PackedRecordNumber(after.RecordNo)), nullptr);
  CloseBookCards(cards);
  FollowRecordChanges(nullptr);
}

// A contact the book holds already is not added again, but its card goes to the record that
// holds it, not to the contact read after it.
TEST_F(QvlTest, TheCardOfAContactAlreadyInTheBookGoesToItsRecord) {
  ASSERT_TRUE(Import("BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;Ann;;;\r\nFN:Ann One\r\nEND:VCARD\r\n"));
  ImportSummary summary;
  ASSERT_TRUE(Import("BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;Ann;;;\r\nFN:Ann One\r\nEMAIL:ann@one.example\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Two;Bob;;;\r\nFN:Bob Two\r\nEND:VCARD\r\n",
                     "qvl.db", &summary));
  EXPECT_EQ(summary.present, 1);
  const std::string exported = Exported();
  const size_t bob = exported.find("FN:Bob Two");
  ASSERT_NE(bob, std::string::npos) << exported;
  const size_t email = exported.find("EMAIL:ann@one.example");
  EXPECT_LT(email, bob) << exported;
}

// What the records do not show, the summary says the cards keep.
TEST_F(QvlTest, TheSummarySaysWhatTheContactsKeepOnTheCardOnly) {
  std::string cards;
  for (const char* name : {"A", "B", "C"})
    cards += std::string("BEGIN:VCARD\r\nVERSION:3.0\r\nN:") + name +
             ";Al\r\nADR:;;1 Work St;Worktown;;;\r\nADR:;;2 Home Rd;Hometown;;;\r\nEND:VCARD\r\n";
  ImportSummary summary;
  ASSERT_TRUE(Import(cards, "qvl.db", &summary));
  EXPECT_EQ(ImportSummaryLine(summary, "qvl.db"),
            "imported 3 contacts into qvl.db, 3 contacts keep a second address on the card only");
  EXPECT_EQ(summary.cards_kept, 3);
  ASSERT_TRUE(Import("BEGIN:VCARD\r\nN:\xC5\x81\xC3\xB3" "d\xC5\xBA;Ewa\r\nEMAIL:a@b\r\nEMAIL:c@d\r\nADR:;;;;Bayern;;\r\n"
                     "END:VCARD\r\nBEGIN:VCARD\r\nEMAIL:only@e.mail\r\nEND:VCARD\r\n",
                     "qvl.db", &summary));
  EXPECT_EQ(ImportSummaryLine(summary, "qvl.db"),
            "imported 2 contacts into qvl.db, 1 contact keeps letters outside code page 437, 1 contact keeps a region "
            "with no two-letter code, 2 contacts keep an e-mail address on the card only");
  ImportOptions without;
  without.keep_cards = false;
  ASSERT_TRUE(Import(cards, "misc.db", &summary, without));
  EXPECT_EQ(ImportSummaryLine(summary, "misc.db"),
            "imported 3 contacts into misc.db, 3 properties with no field ignored (ADR 3)");
  EXPECT_FALSE(FileThere("misc.crd"));
}

// An import that fails while reading leaves the cards as they were; one stopped at any file
// operation leaves no work file, and the book, old or new, with its own cards.
TEST_F(QvlTest, AnImportThatStopsLeavesTheCardsAsTheyWere) {
  ASSERT_TRUE(Import(PhoneCard()));
  const std::string cards = ReadFile("qvl.crd");
  EXPECT_FALSE(Import(PhoneCard() + "BEGIN:VCARD\r\nN:Cut;Off\r\n"));
  EXPECT_EQ(ReadFile("qvl.crd"), cards);
  EXPECT_FALSE(FileThere("qvl.crd$"));

  const std::string book = ReadFile("qvl.db"), before = Exported();
  const std::string more = "BEGIN:VCARD\r\nN:Moss;Al\r\nEMAIL:al@moss\r\nEND:VCARD\r\n";
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    WriteFile("in.vcf", more);
    const ChildResult r = RunInChild([nth] {
      DosFile in;
      std::string reason;
      FileTryOpenInput(in, "in.vcf", reason);
      LineInput lines = LinesOfFile(in);
      ImportSummary summary;
      ReadError error;
      ClearFileFaults();
      InjectFileFault(nth, EIO);
      ImportContacts(lines, ContactFormat::VCard, "qvl.db", summary, error);
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    ASSERT_NE(r.exit_code, 4);
    EXPECT_FALSE(FileThere("qvl.crd$"));
    EXPECT_FALSE(FileThere("qvl.$$$"));
    // Whatever the cards file holds, the old book finds its own cards and the new one its.
    if (ReadFile("qvl.db") == book) {
      EXPECT_EQ(Exported(), before);
    } else {
      EXPECT_NE(Exported().find("EMAIL:al@moss"), std::string::npos);
    }
    if (r.exit_code == 0) break;
    WriteFile("qvl.db", book);
    WriteFile("qvl.crd", cards);
  }
}

}  // namespace

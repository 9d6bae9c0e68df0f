// The cards kept beside the records, as the sync changes them.
#include "db/book_change.h"
#include "interchange/cards_file.h"
#include "interchange/import_book.h"
#include "interchange/line_input.h"
#include "interchange/vcard_writer.h"
#include "platform/clock.h"
#include "sync/sync_fixture.h"

namespace {

size_t KeptCount() {
  BookCards cards;
  std::string reason;
  EXPECT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  const size_t count = cards.entries.size();
  CloseBookCards(cards);
  return count;
}

void Import(const std::string& text) {
  LineInput in = LinesOfText(text);
  ImportSummary summary;
  ReadError error;
  ASSERT_TRUE(ImportContacts(in, ContactFormat::VCard, "qvl.db", summary, error)) << error.reason;
}

const std::string kPhoneCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nUID:nowak-1\r\nN:Nowak;Lukasz;;;\r\nFN:Lukasz Nowak\r\n"
    "EMAIL;TYPE=HOME:lukasz@example.org\r\nitem1.TEL;TYPE=CELL:600\r\nitem1.X-ABLabel:mobile\r\nEND:VCARD\r\n";

// What the folder brings reaches the card kept beside the record: a contact new from the
// folder keeps its card where it holds more than its record; an e-mail added on the phone
// alone, or with a field, follows; a change on the book's side leaves the kept card's own
// properties alone; a contact deleted by the sync drops its card.
TEST_F(SyncTest, TheKeptCardFollowsWhatTheFolderBrings) {
  WriteFile("dir/nowak.vcf", kPhoneCard);
  std::string plain;
  AppendVCard(Person("", "Lee", "Ann", "111"), DosGetDate().year, {}, plain);
  WriteFile("dir/lee.vcf", plain);
  EXPECT_EQ(Synced().added_to_book, 2);
  EXPECT_EQ(KeptCard("Nowak"), kPhoneCard);
  EXPECT_EQ(KeptCard("Lee"), "none");

  const std::string card = "dir/nowak.vcf";
  Replace(card, "item1.TEL", "EMAIL;TYPE=WORK:lukasz@work.example\r\nitem1.TEL");
  const std::string book = ReadFile("qvl.db");
  SyncOutcome o = Synced();
  EXPECT_EQ(o.planned.size(), 0u);
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(KeptCard("Nowak"), ReadFile(card));

  Replace(card, ":600\r\n", ":601\r\n");
  Replace(card, "END:VCARD", "EMAIL:third@example.org\r\nEND:VCARD");
  EXPECT_EQ(Synced().changed_in_book, 1);
  EXPECT_EQ(BookContacts().at("Nowak").at("Phone1"), "601");
  EXPECT_EQ(KeptCard("Nowak"), ReadFile(card));

  // A field the book changed goes to the folder's card; the kept card is the book's to change
  // (an Edit rewrites its line), so the sync leaves it as it is.
  const std::string kept = KeptCard("Nowak");
  EditRecord("Nowak", [](ContactRecord& r) { SetShortText(r.Phone2, "603"); });
  EXPECT_EQ(Synced().changed_in_folder, 1);
  EXPECT_NE(ReadFile(card).find(":603\r\n"), std::string::npos);
  EXPECT_EQ(KeptCard("Nowak"), kept);

  std::filesystem::remove(card);
  const SyncOutcome gone = Synced();
  EXPECT_EQ(gone.deleted_from_book, 1);
  EXPECT_EQ(KeptCount(), 0u);
}

// A first sync takes an imported card to the folder whole, the record's fields applied: the
// phone gets its e-mail and its labelled phone.
TEST_F(SyncTest, AFirstSyncTakesTheKeptCardToTheFolder) {
  Import(kPhoneCard);
  EXPECT_EQ(Synced().added_to_folder, 1);
  const std::string card = ReadFile(CardHolding("Nowak"));
  for (const char* line : {"EMAIL;TYPE=HOME:lukasz@example.org\r\n", "item1.TEL;TYPE=CELL:600\r\n",
                           "item1.X-ABLabel:mobile\r\n", "PRODID:-//Phone//EN\r\n"})
    EXPECT_NE(card.find(line), std::string::npos) << line << " in " << card;
  EXPECT_EQ(FolderContacts(), BookContacts());
  EXPECT_EQ(Synced().planned.size(), 0u);
}

// The undo of a sync that changed the book puts back the kept cards of the book it puts back,
// and its redo the sync's.
TEST_F(SyncTest, TheUndoOfASyncPutsBackTheKeptCardsOfItsBook) {
  WriteFile("dir/nowak.vcf", kPhoneCard);
  Synced();
  Replace("dir/nowak.vcf", ":600\r\n", ":601\r\nEMAIL:new@example.org\r\n");
  EXPECT_EQ(Synced().changed_in_book, 1);
  const std::string after = ReadFile("dir/nowak.vcf");
  ASSERT_EQ(KeptCard("Nowak"), after);
  UndoBookChange(FindBookBackup("qvl.db"));
  EXPECT_EQ(BookContacts().at("Nowak").at("Phone1"), "600");
  EXPECT_EQ(KeptCard("Nowak"), kPhoneCard);
  UndoBookChange(FindBookBackup("qvl.db"));
  EXPECT_EQ(KeptCard("Nowak"), after);
}

}  // namespace

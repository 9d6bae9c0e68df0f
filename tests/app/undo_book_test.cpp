#include "app/undo_book.h"

#include "sync/sync_fixture.h"

namespace {

class UndoTest : public SyncTest {};

UndoOutcome Undo(bool dry_run = false) {
  UndoOutcome outcome;
  EXPECT_TRUE(UndoBook({"qvl.db", dry_run}, outcome)) << outcome.nothing;
  return outcome;
}

// Each side's contacts by last name, with the field that tells their versions apart.
std::map<std::string, std::string> Cities(const std::map<std::string, Fields>& contacts) {
  std::map<std::string, std::string> cities;
  for (const auto& [last, fields] : contacts) cities[last] = fields.count("City") ? fields.at("City") : "";
  return cities;
}
std::map<std::string, std::string> BookCities() { return Cities(BookContacts()); }
std::map<std::string, std::string> FolderCities() { return Cities(FolderContacts()); }

ContactRecord Resident(const std::string& number, const std::string& last, const std::string& city) {
  ContactRecord r = Contact(number, last, "Al");
  SetShortText(r.City, city);
  return r;
}

// A sync that each side changed something for: from the phone a new card (Fox), a change
// (Davis moved) and a deletion (Clark); from the book a new contact (Evans), a change (Adams
// moved) and a deletion (Baker). The sides as they were before it, and as it left them.
struct TwoSides {
  std::map<std::string, std::string> book, folder;
};
struct SyncBothWays {
  TwoSides before, after;
};

SyncBothWays SyncWithChangesOnBothSides(const std::function<void()>& before_sync = [] {}) {
  InsertRecord(Resident("00001", "Adams", "Ames"));
  InsertRecord(Resident("00002", "Clark", "Cody"));
  InsertRecord(Resident("00003", "Davis", "Dover"));
  InsertRecord(Resident("00005", "Baker", "Boston"));
  Synced();
  EXPECT_EQ(FolderCities().size(), 4u);
  EXPECT_EQ(std::remove(CardHolding("N:Clark;").c_str()), 0);
  Replace(CardHolding("N:Davis;"), ";Dover;", ";Denver;");
  WriteFile("dir/fox.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:fox\r\nN:Fox;Al;;;\r\nFN:Al Fox\r\nADR:;;;Fargo;;;\r\n"
                           "END:VCARD\r\n");
  InsertRecord(Resident("00004", "Evans", "Erie"));
  ReplaceRecord(Resident("00001", "Adams", "Akron"));
  DeleteRecord(Resident("00005", "", ""));
  SyncBothWays sides;
  sides.before = {BookCities(), FolderCities()};
  before_sync();
  Synced();
  sides.after = {BookCities(), FolderCities()};
  EXPECT_EQ(sides.after.book.count("Fox"), 1u);
  EXPECT_EQ(sides.after.book.count("Clark"), 0u);
  EXPECT_EQ(sides.after.folder.count("Baker"), 0u);
  return sides;
}

// After an undo of a sync and the next sync, no contact exists nowhere. The next sync gives Fox
// back to the book (its card was there before), Clark a card again, and carries the book as it
// was put back: Davis's old city to the folder. Baker's card, which the undone sync removed
// and kept, is back in the folder, and the next sync brings Baker into the book from it.
TEST_F(UndoTest, AfterAnUndoneSyncTheNextSyncLosesNoContact) {
  const SyncBothWays sides = SyncWithChangesOnBothSides();
  const UndoOutcome undone = Undo();
  EXPECT_EQ(undone.contacts_now, 4);
  EXPECT_EQ(undone.contacts_were, 4);
  EXPECT_EQ(BookCities(), sides.before.book);
  EXPECT_EQ(FolderCities().at("Baker"), "Boston");
  Synced();
  const std::map<std::string, std::string> book = BookCities(), folder = FolderCities();
  for (const auto& side : {sides.before.book, sides.before.folder})
    for (const auto& [last, city] : side) EXPECT_TRUE(book.count(last) + folder.count(last) > 0) << last << " is lost";
  EXPECT_EQ(book, folder);
  EXPECT_EQ(book.at("Fox"), "Fargo");
  EXPECT_EQ(book.at("Clark"), "Cody");
  EXPECT_EQ(book.at("Baker"), "Boston");
  EXPECT_EQ(folder.at("Davis"), "Dover");
  EXPECT_EQ(folder.at("Adams"), "Akron");
}

// A sync killed once its book was in place, before it removed Baker's card and wrote its
// state: the undo finds the card still there, and the next sync takes it for a card new to the
// book, not one to remove again.
TEST_F(UndoTest, TheUndoOfASyncCutShortBeforeItRemovedACardKeepsTheCard) {
  std::string state, card, card_text;
  const SyncBothWays sides = SyncWithChangesOnBothSides([&] {
    state = ReadFile("qvl.syn");
    card = CardHolding("N:Baker;");
    card_text = ReadFile(card);
  });
  WriteFile("qvl.syn", state);
  WriteFile(card, card_text);
  Undo();
  EXPECT_EQ(BookCities(), sides.before.book);
  Synced();
  EXPECT_EQ(BookCities().at("Baker"), "Boston");
  EXPECT_EQ(FolderCities(), BookCities());
}

// A second undo redoes the sync, on the folder too: Baker's card goes again (it is as the
// first undo put it back), and the next sync finds both sides as the sync left them.
TEST_F(UndoTest, ASecondUndoRedoesTheSyncAndItsCardsGo) {
  const SyncBothWays sides = SyncWithChangesOnBothSides();
  Undo();
  ASSERT_EQ(FolderCities().count("Baker"), 1u);
  Undo();
  EXPECT_EQ(FolderCities().count("Baker"), 0u);
  const SyncOutcome next = Synced();
  EXPECT_TRUE(next.planned.empty()) << next.planned[0];
  EXPECT_EQ(BookCities(), sides.after.book);
  EXPECT_EQ(FolderCities(), sides.after.folder);
}

// A Delete, then a sync that changes no record and only removes the card: the undo takes back
// the Delete, the record comes back with its number and the card byte for byte, and the next
// sync pairs the two by the card's UID (nothing added, nothing in conflict). The redo deletes
// the contact on both sides again.
TEST_F(UndoTest, TheUndoOfADeleteBringsBackTheCardASyncRemovedSince) {
  InsertRecord(Resident("00001", "Adams", "Ames"));
  InsertRecord(Resident("00002", "Baker", "Boston"));
  InsertRecord(Resident("00003", "Clark", "Cody"));
  Synced();
  const std::string card = CardHolding("N:Baker;"), card_text = ReadFile(card);
  DeleteRecord(Resident("00002", "", ""));
  ASSERT_EQ(Synced().deleted_from_folder, 1);
  ASSERT_FALSE(std::filesystem::exists(card));

  const UndoOutcome dry = Undo(true);
  EXPECT_EQ(dry.planned, (std::vector<std::string>{"would come back: Al Baker",
                                                   "would come back to dir: Al Baker (" + card.substr(4) + ")"}));
  Undo();
  EXPECT_EQ(ReadFile(card), card_text);
  const SyncOutcome next = Synced();
  EXPECT_TRUE(next.planned.empty()) << next.planned[0];
  EXPECT_TRUE(next.conflicts.empty());
  EXPECT_EQ(BookCities(), FolderCities());
  const std::vector<ContactRecord> records = BookRecords();
  EXPECT_EQ(ShortText(records[1].RecordNo), "00002");

  Undo();
  EXPECT_FALSE(std::filesystem::exists(card));
  EXPECT_TRUE(Synced().planned.empty());
  EXPECT_EQ(BookCities(), (std::map<std::string, std::string>{{"Adams", "Ames"}, {"Clark", "Cody"}}));
  EXPECT_EQ(FolderCities(), BookCities());
}

// The file of removed cards names each card as the folder lists it: a name that would lead out
// of the folder is a damaged file, which stops the undo before it writes anything.
TEST_F(UndoTest, ARemovedCardNamedOutOfTheFolderStopsTheUndo) {
  InsertRecord(Resident("00001", "Adams", "Ames"));
  InsertRecord(Resident("00002", "Baker", "Boston"));
  Synced();
  DeleteRecord(Resident("00002", "", ""));
  Synced();
  const std::string removed = ReadFile("qvl.db~cards"), book = ReadFile("qvl.db");
  const size_t cards = removed.find("\ncard\t") + 1;
  WriteFile("qvl.db~cards", removed.substr(0, cards) + "card\t14\t4\n../outside.vcfTEXT\n");
  const ChildResult r = RunInChild([] { Undo(); });
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_NE(r.err.find("qvl.db~cards (card 1 is damaged)"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("outside.vcf"));
  EXPECT_EQ(ReadFile("qvl.db"), book);
}

// The cards a sync kept go with its change only: the undo of a later edit, and its redo, leave
// the folder without them.
TEST_F(UndoTest, CardsKeptByAnOlderSyncStayOutOnTheUndoOfALaterChange) {
  SyncWithChangesOnBothSides();
  ReplaceRecord(Resident("00001", "Adams", "Aurora"));
  Undo();
  EXPECT_EQ(BookCities().at("Adams"), "Akron");
  EXPECT_EQ(FolderCities().count("Baker"), 0u);
  Undo();
  EXPECT_EQ(FolderCities().count("Baker"), 0u);
}

// An edit synced to the folder, then undone: the next sync carries the undo to the folder,
// whether the edit changed, deleted or added a contact (its card, made from the record, goes).
TEST_F(UndoTest, AnUndoneEditIsCarriedToTheFolderByTheNextSync) {
  struct Case {
    const char* edit;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"change", [] { ReplaceRecord(Resident("00002", "Brown", "Boise")); }},
      {"delete", [] { DeleteRecord(Resident("00002", "", "")); }},
      {"insert", [] { InsertRecord(Resident("00003", "Cole", "Camden")); }},
  };
  for (const Case& c : cases) {
    ClearSyncSides();
    for (const char* name : {"qvl.db", "qvl.db~", "qvl.db~cards"}) std::remove(name);
    InsertRecord(Resident("00001", "Adams", "Ames"));
    InsertRecord(Resident("00002", "Brown", "Butte"));
    Synced();
    const std::map<std::string, std::string> before = BookCities();
    c.run();
    Synced();
    ASSERT_NE(FolderCities(), before) << c.edit;
    Undo();
    EXPECT_EQ(BookCities(), before) << c.edit;
    Synced();
    EXPECT_EQ(FolderCities(), before) << c.edit;
    EXPECT_EQ(BookCities(), before) << c.edit;
  }
}

// A dry run names the contacts that would come back, go or change, and changes nothing; a
// second undo redoes; a book that has not changed has nothing to undo.
TEST_F(UndoTest, ADryRunListsByNameAndASecondUndoRedoes) {
  UndoOutcome nothing;
  EXPECT_FALSE(UndoBook({"qvl.db", false}, nothing));
  EXPECT_EQ(nothing.nothing, "qvl.db has no backup (qvl.db~): it has not changed since it was made");
  const std::string before = BookBytes({Resident("00001", "Adams", "Ames"), Resident("00002", "Brown", "Butte"),
                                         Resident("00003", "Clark", "Cody")});
  const std::string after = BookBytes({Resident("00001", "Adams", "Ames"), Resident("00002", "Brown", "Boise"),
                                        Resident("00004", "Davis", "Dover")});
  WriteFile("qvl.db~", before);
  WriteFile("qvl.db", after);

  const UndoOutcome dry = Undo(true);
  EXPECT_EQ(dry.planned, (std::vector<std::string>{"would change: Al Brown", "would come back: Al Clark",
                                                   "would go: Al Davis"}));
  EXPECT_EQ(dry.contacts_now, 3);
  EXPECT_EQ(dry.contacts_were, 3);
  EXPECT_EQ(ReadFile("qvl.db"), after);
  EXPECT_EQ(ReadFile("qvl.db~"), before);
  Undo();
  EXPECT_EQ(ReadFile("qvl.db"), before);
  Undo();
  EXPECT_EQ(ReadFile("qvl.db"), after);
  EXPECT_EQ(ReadFile("qvl.db~"), before);
}

}  // namespace

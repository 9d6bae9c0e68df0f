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

// After an undo of a sync and the next sync, no contact exists nowhere. The undone sync
// brought in a card from the phone (Fox), took a phone's change (Davis moved) and deletion
// (Clark) into the book, and carried the book's new contact (Evans) and change (Adams moved)
// to the folder. The next sync gives Fox back to the book (its card was there before), Clark a
// card again, and carries the book as it was put back: Davis's old city to the folder.
TEST_F(UndoTest, AfterAnUndoneSyncTheNextSyncLosesNoContact) {
  InsertRecord(Resident("00001", "Adams", "Ames"));
  InsertRecord(Resident("00002", "Clark", "Cody"));
  InsertRecord(Resident("00003", "Davis", "Dover"));
  Synced();
  ASSERT_EQ(FolderCities().size(), 3u);
  ASSERT_EQ(std::remove(CardHolding("N:Clark;").c_str()), 0);
  Replace(CardHolding("N:Davis;"), ";Dover;", ";Denver;");
  WriteFile("dir/fox.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:fox\r\nN:Fox;Al;;;\r\nFN:Al Fox\r\nADR:;;;Fargo;;;\r\n"
                           "END:VCARD\r\n");
  InsertRecord(Resident("00004", "Evans", "Erie"));
  ReplaceRecord(Resident("00001", "Adams", "Akron"));
  const std::map<std::string, std::string> book_before = BookCities(), folder_before = FolderCities();
  Synced();
  ASSERT_EQ(BookCities().count("Fox"), 1u);
  ASSERT_EQ(BookCities().count("Clark"), 0u);

  const UndoOutcome undone = Undo();
  EXPECT_EQ(undone.contacts_now, 4);
  EXPECT_EQ(undone.contacts_were, 4);
  EXPECT_EQ(BookCities(), book_before);
  Synced();
  const std::map<std::string, std::string> book = BookCities(), folder = FolderCities();
  for (const auto& side : {book_before, folder_before})
    for (const auto& [last, city] : side) EXPECT_TRUE(book.count(last) + folder.count(last) > 0) << last << " is lost";
  EXPECT_EQ(book, folder);
  EXPECT_EQ(book.at("Fox"), "Fargo");
  EXPECT_EQ(book.at("Clark"), "Cody");
  EXPECT_EQ(folder.at("Davis"), "Dover");
  EXPECT_EQ(folder.at("Adams"), "Akron");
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
    for (const char* name : {"qvl.db", "qvl.db~"}) std::remove(name);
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

#include "interchange/undo_book.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "db/record_store.h"
#include "interchange/interchange_fixture.h"
#include "interchange/sync_book.h"
#include "interchange/vcard_reader.h"

namespace {

class UndoTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=10\r\nFOLDERID=0123456789abcdef\r\n");
    ::mkdir("dir", 0777);
    CurrentBookFile = "qvl.db";
  }
};

void Sync() {
  SyncRequest request;
  request.book = "qvl.db";
  request.folder = "dir";
  SyncOutcome outcome;
  ASSERT_TRUE(SyncBook(request, outcome)) << outcome.stopped;
  EXPECT_TRUE(outcome.conflicts.empty() && outcome.problems.empty());
}

UndoOutcome Undo(bool dry_run = false) {
  UndoOutcome outcome;
  EXPECT_TRUE(UndoBook({"qvl.db", dry_run}, outcome)) << outcome.nothing;
  return outcome;
}

// Each side's contacts by last name, with one field that tells versions apart.
std::map<std::string, std::string> BookCities() {
  std::map<std::string, std::string> cities;
  ScanBook("qvl.db", [&](const ContactRecord& r, int64_t, int64_t) { cities[ShortText(r.Last)] = ShortText(r.City); });
  return cities;
}
std::map<std::string, std::string> FolderCities() {
  std::map<std::string, std::string> cities;
  for (const auto& e : std::filesystem::directory_iterator("dir")) {
    const ReadResult read = ReadText(ReadVCards, ReadFile(e.path().string()));
    EXPECT_TRUE(read.ok && read.records.size() == 1) << e.path();
    if (read.records.size() == 1) cities[ShortText(read.records[0].Last)] = ShortText(read.records[0].City);
  }
  return cities;
}

ContactRecord Person(const std::string& number, const std::string& last, const std::string& city) {
  ContactRecord r = Contact(number, last, "Al");
  SetShortText(r.City, city);
  return r;
}

void WriteCard(const std::string& file, const std::string& last, const std::string& city) {
  WriteFile("dir/" + file, "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + file + "\r\nN:" + last + ";Al;;;\r\nFN:Al " + last +
                               "\r\nADR:;;;" + city + ";;;\r\nEND:VCARD\r\n");
}

std::string CardOf(const std::string& last) {
  for (const auto& e : std::filesystem::directory_iterator("dir"))
    if (ReadFile(e.path().string()).find("N:" + last + ";") != std::string::npos) return e.path().string();
  ADD_FAILURE() << "no card of " << last;
  return "";
}

// After an undo of a sync and the next sync, no contact exists nowhere. The undone sync
// brought in a card from the phone (Fox), took a phone's change (Davis moved) and deletion
// (Clark) into the book, and carried the book's new contact (Evans) and change (Adams moved)
// to the folder. The next sync gives Fox back to the book (its card was there before), Clark a
// card again, and carries the book as it was put back: Davis's old city to the folder.
TEST_F(UndoTest, AfterAnUndoneSyncTheNextSyncLosesNoContact) {
  InsertRecord(Person("00001", "Adams", "Ames"));
  InsertRecord(Person("00002", "Clark", "Cody"));
  InsertRecord(Person("00003", "Davis", "Dover"));
  Sync();
  ASSERT_EQ(FolderCities().size(), 3u);
  ASSERT_EQ(std::remove(CardOf("Clark").c_str()), 0);
  const std::string davis = CardOf("Davis"), text = ReadFile(davis);
  ASSERT_NE(text.find("Dover"), std::string::npos);
  WriteFile(davis, text.substr(0, text.find("Dover")) + "Denver" + text.substr(text.find("Dover") + 5));
  WriteCard("fox.vcf", "Fox", "Fargo");
  InsertRecord(Person("00004", "Evans", "Erie"));
  ReplaceRecord(Person("00001", "Adams", "Akron"));
  const std::map<std::string, std::string> book_before = BookCities(), folder_before = FolderCities();
  Sync();
  ASSERT_EQ(BookCities().count("Fox"), 1u);
  ASSERT_EQ(BookCities().count("Clark"), 0u);

  const UndoOutcome undone = Undo();
  EXPECT_EQ(undone.contacts_now, 4);
  EXPECT_EQ(undone.contacts_were, 4);
  EXPECT_EQ(BookCities(), book_before);
  Sync();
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
      {"change", [] { ReplaceRecord(Person("00002", "Brown", "Boise")); }},
      {"delete", [] { DeleteRecord(Person("00002", "", "")); }},
      {"insert", [] { InsertRecord(Person("00003", "Cole", "Camden")); }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("dir");
    ::mkdir("dir", 0777);
    for (const char* name : {"qvl.db", "qvl.db~", "qvl.syn"}) std::remove(name);
    InsertRecord(Person("00001", "Adams", "Ames"));
    InsertRecord(Person("00002", "Brown", "Butte"));
    Sync();
    const std::map<std::string, std::string> before = BookCities();
    c.run();
    Sync();
    ASSERT_NE(FolderCities(), before) << c.edit;
    Undo();
    EXPECT_EQ(BookCities(), before) << c.edit;
    Sync();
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
  const std::string before = BookBytes({Person("00001", "Adams", "Ames"), Person("00002", "Brown", "Butte"),
                                         Person("00003", "Clark", "Cody")});
  const std::string after = BookBytes({Person("00001", "Adams", "Ames"), Person("00002", "Brown", "Boise"),
                                        Person("00004", "Davis", "Dover")});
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

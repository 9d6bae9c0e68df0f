/*
 * These helpers put a test's book and card folder into a known state, change one side or both, run
 * the sync and read the result back in a form that can be compared. A test writes the book with
 * WriteBook or ThreeInStep, edits it through EditRecord or ActOnBook and the cards through Replace
 * or ActOnFolder, then calls Synced and compares BookContacts with FolderContacts. Everything
 * passes through the files on disk, with no state held between calls. The paths are relative, so
 * the helpers follow a test that changes its working directory.
 */
#pragma once
// The sync's tests: a book qvl.db and a card folder dir in a fresh folder, and the two sides
// read back as contacts.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/cards_file.h"
#include "interchange/interchange_fixture.h"
#include "sync/sync_book.h"
#include "interchange/vcard_reader.h"

class SyncTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nNEXTNUMBER=1\r\n");
    ::mkdir("dir", 0777);
    CurrentBookFile = "qvl.db";
  }
};

// An empty card folder and no state: the next sync is a first one.
inline void ClearSyncSides() {
  // The book and qvl.ini stay as they are; a caller that needs other contents writes them itself.
  std::filesystem::remove_all("dir");
  std::filesystem::remove("qvl.syn");
  ::mkdir("dir", 0777);
}

// The result is returned unchecked, so a test can also expect a sync to stop.
inline bool RunSync(SyncOutcome& outcome, ConflictRule rule = ConflictRule::Leave, bool force = false, bool dry = false) {
  SyncRequest request;
  request.book = "qvl.db";
  request.folder = "dir";
  request.conflict = rule;
  request.force = force;
  request.dry_run = dry;
  return SyncBook(request, outcome);
}

// For syncs that must succeed. Conflicts are not checked here; a caller that expects none looks at
// the outcome.
inline SyncOutcome Synced(ConflictRule rule = ConflictRule::Leave) {
  SyncOutcome outcome;
  EXPECT_TRUE(RunSync(outcome, rule)) << outcome.stopped;
  EXPECT_TRUE(outcome.problems.empty());
  return outcome;
}

inline std::vector<ContactRecord> BookRecords() {
  std::vector<ContactRecord> records;
  ScanBook("qvl.db", [&](const ContactRecord& r, int64_t, int64_t) { records.push_back(r); });
  return records;
}

inline void WriteBook(const std::vector<ContactRecord>& records) { WriteFile("qvl.db", BookBytes(records)); }

// The book's contacts by last name, their filled fields without number and contact date.
inline std::map<std::string, Fields> BookContacts() {
  std::map<std::string, Fields> contacts;
  for (const ContactRecord& r : BookRecords()) {
    Fields f = FilledFields(r);
    // A contact's number and contact date may differ between the sides, so both are dropped here
    // and in FolderContacts to let the two maps compare equal.
    f.erase("RecordNo");
    f.erase("ContactDate");
    // Last names must be unique in a test's data: a second Lee would replace the first.
    contacts[ShortText(r.Last)] = f;
  }
  return contacts;
}

inline std::vector<std::string> CardFiles() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("dir")) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare the whole list.
  std::sort(names.begin(), names.end());
  return names;
}

// The folder's contacts read as an import reads them, by last name.
inline std::map<std::string, Fields> FolderContacts() {
  std::map<std::string, Fields> contacts;
  for (const std::string& name : CardFiles()) {
    const ReadResult read = ReadText(ReadVCards, ReadFile("dir/" + name));
    EXPECT_TRUE(read.ok && read.records.size() == 1) << name;
    // The expectation above does not end the function, so this keeps records[0] from being read
    // when a card gave none.
    if (read.records.size() != 1) continue;
    Fields f = FilledFields(read.records[0]);
    f.erase("RecordNo");
    f.erase("ContactDate");
    contacts[ShortText(read.records[0].Last)] = f;
  }
  return contacts;
}

// The file of the card whose text holds needle.
inline std::string CardHolding(const std::string& needle) {
  for (const std::string& name : CardFiles())
    if (ReadFile("dir/" + name).find(needle) != std::string::npos) return "dir/" + name;
  ADD_FAILURE() << "no card holds " << needle;
  return "";
}

// The card kept beside the book's record of that last name; "none" where it keeps none.
inline std::string KeptCard(const std::string& last) {
  std::string number;
  for (const ContactRecord& r : BookRecords())
    if (ShortText(r.Last) == last) number = ShortText(r.RecordNo);
  EXPECT_FALSE(number.empty()) << "no record " << last;
  BookCards cards;
  std::string reason, text = "none";
  EXPECT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
  // Cards are looked up by the packed record number; with no entry, text keeps its "none".
  if (const CardEntry* e = FindCardEntry(cards, PackedRecordNumber(number))) ReadCardText(cards, *e, text);
  CloseBookCards(cards);
  return text;
}

inline void Replace(const std::string& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  const size_t at = text.find(from);
  // A missing text fails the test and leaves the file unwritten, but ends only this function, not
  // the calling test.
  ASSERT_NE(at, std::string::npos) << from << " in " << text;
  text.replace(at, from.size(), to);
  WriteFile(file, text);
}

inline void EditRecord(const std::string& last, const std::function<void(ContactRecord&)>& edit) {
  std::vector<ContactRecord> records = BookRecords();
  for (ContactRecord& r : records)
    if (ShortText(r.Last) == last) edit(r);
  // The whole book is written anew, even when no record has that last name.
  WriteBook(records);
}

inline void DeleteRecordNamed(const std::string& last) {
  std::vector<ContactRecord> records = BookRecords(), kept;
  for (const ContactRecord& r : records)
    if (ShortText(r.Last) != last) kept.push_back(r);
  WriteBook(kept);
}

inline ContactRecord Person(const std::string& number, const std::string& last, const std::string& first,
                     const std::string& phone) {
  ContactRecord r = Contact(number, last, first);
  SetShortText(r.Phone1, phone);
  return r;
}

// Three contacts on both sides, in step.
inline void ThreeInStep() {
  WriteBook({Person("00001", "Lee", "Ann", "111"), Person("00002", "Moss", "Bob", "222"),
             Person("00003", "Nye", "Cy", "333")});
  // The counter follows the highest number used, 00003.
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=4\r\n");
  const SyncOutcome first = Synced();
  // Holds only if the folder had no cards for these contacts beforehand.
  ASSERT_EQ(first.added_to_folder, 3);
}

// Each side's change to Ann Lee (Phone1 111, City Springfield) against the other's.
enum class Act { None, Phone, OtherPhone, City, Delete };

// Phone gives 999 on both sides, so the two changes agree. OtherPhone gives 888 here and 777 in
// the folder, and City gives Shelbyville here and Ogdenville there, so those differ.
inline void ActOnBook(Act act) {
  if (act == Act::Delete) return DeleteRecordNamed("Lee");
  EditRecord("Lee", [act](ContactRecord& r) {
    if (act == Act::Phone) SetShortText(r.Phone1, "999");
    if (act == Act::OtherPhone) SetShortText(r.Phone1, "888");
    if (act == Act::City) SetShortText(r.City, "Shelbyville");
  });
}

inline void ActOnFolder(Act act) {
  const std::string card = CardHolding("Ann");
  if (act == Act::Delete) return (void)std::filesystem::remove(card);
  // The colon and line end pin the match to a whole value, so 111 inside a longer number is not
  // touched.
  if (act == Act::Phone) Replace(card, ":111\r\n", ":999\r\n");
  if (act == Act::OtherPhone) Replace(card, ":111\r\n", ":777\r\n");
  if (act == Act::City) Replace(card, ";Springfield;", ";Ogdenville;");
}

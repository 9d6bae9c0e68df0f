#include "sync/sync_book.h"

#include <cerrno>

#include "db/own_files.h"
#include "sync/sync_fixture.h"
#include "platform/dos_file.h"

namespace {

TEST_F(SyncTest, ThreeWayMergeOfOneContact) {
  struct Case {
    const char* name;
    Act book, folder;
    const char* phone;  // Ann's Phone1 on both sides afterwards; nullptr: gone on both
    const char* city;
    int conflicts;
    int64_t book_changes, folder_changes;  // changed, added or deleted
  };
  const Case cases[] = {
      {"nothing changed", Act::None, Act::None, "111", "Springfield", 0, 0, 0},
      {"book changed", Act::Phone, Act::None, "999", "Springfield", 0, 0, 1},
      {"folder changed", Act::None, Act::Phone, "999", "Springfield", 0, 1, 0},
      {"different fields changed", Act::Phone, Act::City, "999", "Ogdenville", 0, 1, 1},
      {"same change on both", Act::Phone, Act::Phone, "999", "Springfield", 0, 0, 0},
      {"book deleted", Act::Delete, Act::None, nullptr, nullptr, 0, 0, 1},
      {"folder deleted", Act::None, Act::Delete, nullptr, nullptr, 0, 1, 0},
      {"both deleted", Act::Delete, Act::Delete, nullptr, nullptr, 0, 0, 0},
      {"deleted in the book, changed in the folder", Act::Delete, Act::City, "111", "Ogdenville", 0, 1, 0},
      {"changed in the book, deleted in the folder", Act::City, Act::Delete, "111", "Shelbyville", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSyncSides();
    ThreeInStep();
    ActOnBook(c.book);
    ActOnFolder(c.folder);
    const SyncOutcome o = Synced();
    EXPECT_EQ(static_cast<int>(o.conflicts.size()), c.conflicts);
    EXPECT_EQ(o.changed_in_book + o.added_to_book + o.deleted_from_book, c.book_changes);
    EXPECT_EQ(o.changed_in_folder + o.added_to_folder + o.deleted_from_folder, c.folder_changes);
    const auto book = BookContacts(), folder = FolderContacts();
    EXPECT_EQ(book, folder);
    EXPECT_EQ(book.size(), c.phone != nullptr ? 3u : 2u);
    if (c.phone != nullptr) {
      EXPECT_EQ(book.at("Lee").at("Phone1"), c.phone);
      EXPECT_EQ(book.at("Lee").at("City"), c.city);
    }
    const SyncOutcome again = Synced();
    EXPECT_EQ(again.planned.size(), 0u) << again.planned[0];
  }
}

TEST_F(SyncTest, ConflictLeftAloneUntilARuleSettlesIt) {
  for (const ConflictRule rule : {ConflictRule::Book, ConflictRule::Folder}) {
    ClearSyncSides();
    ThreeInStep();
    ActOnBook(Act::Phone);             // 999 in the book
    ActOnFolder(Act::OtherPhone);      // 777 in the folder
    EditRecord("Moss", [](ContactRecord& r) { SetShortText(r.City, "Capital City"); });
    const SyncOutcome left = Synced();
    ASSERT_EQ(left.conflicts.size(), 1u);
    EXPECT_NE(left.conflicts[0].find("Phone1 is \"999\" in the book, \"777\" in the folder"), std::string::npos)
        << left.conflicts[0];
    EXPECT_EQ(left.changed_in_folder, 1);  // the rest still syncs
    EXPECT_EQ(BookContacts().at("Lee").at("Phone1"), "999");
    EXPECT_EQ(FolderContacts().at("Lee").at("Phone1"), "777");
    EXPECT_EQ(Synced().conflicts.size(), 1u) << "the conflict stays until settled";

    const SyncOutcome settled = Synced(rule);
    EXPECT_EQ(settled.conflicts.size(), 0u);
    const char* winner = rule == ConflictRule::Book ? "999" : "777";
    EXPECT_EQ(BookContacts().at("Lee").at("Phone1"), winner);
    EXPECT_EQ(FolderContacts().at("Lee").at("Phone1"), winner);
    EXPECT_EQ(Synced().planned.size(), 0u);
  }
}

// A card from a phone: what the book cannot hold must come through a change on the book's
// side untouched, and so must the card's own text of the fields the user did not change.
TEST_F(SyncTest, CardKeepsWhatTheBookCannotHold) {
  const std::string head =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nUID:6f1c-phone\r\n"
      "N:Nowak;\xC5\x81ukasz;;Dr.;\r\nFN:Dr. \xC5\x81ukasz Nowak\r\n"
      "EMAIL;TYPE=INTERNET:lukasz@example.org\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n"
      " BBBBBBBB\r\n"
      "item1.TEL;TYPE=CELL:+48 600 100 200\r\nitem1.X-ABLabel:mobile\r\n"
      "TEL;TYPE=HOME:+48 22 111 22 33\r\n";
  const std::string tail =
      "TEL;TYPE=WORK:+48 22 999 00 00\r\n"
      "ADR;TYPE=HOME:;;ul. D\xC5\x82uga 5;Krak\xC3\xB3w;;30-001;Polska\r\n"
      "CATEGORIES:family,friends\r\nX-PHONE-RING:bell\r\nEND:VCARD\r\n";
  WriteFile("dir/6f1c.vcf", head + tail);
  EXPECT_EQ(Synced().added_to_book, 1);
  const auto book = BookContacts();
  EXPECT_EQ(book.at("Nowak").at("First"), "Lukasz");  // the nearest letter; the card keeps Ł
  EXPECT_EQ(book.at("Nowak").at("Phone2"), "+48 22 111 22 33");

  EditRecord("Nowak", [](ContactRecord& r) {
    SetShortText(r.Phone1, "+48 600 999 999");
    SetShortText(r.Zip, "30-002");
  });
  const SyncOutcome o = Synced();
  EXPECT_EQ(o.changed_in_folder, 1);
  EXPECT_EQ(ReadFile("dir/6f1c.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//EN\r\nUID:6f1c-phone\r\n"
            "N:Nowak;\xC5\x81ukasz;;Dr.;\r\nFN:Dr. \xC5\x81ukasz Nowak\r\n"
            "EMAIL;TYPE=INTERNET:lukasz@example.org\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\n"
            " BBBBBBBB\r\n"
            "item1.TEL;TYPE=CELL:+48 600 999 999\r\nitem1.X-ABLabel:mobile\r\n"
            "TEL;TYPE=HOME:+48 22 111 22 33\r\n" +
                std::string("TEL;TYPE=WORK:+48 22 999 00 00\r\n"
                            "ADR;TYPE=HOME:;;ul. D\xC5\x82uga 5;Krak\xC3\xB3w;;30-002;Polska\r\n"
                            "CATEGORIES:family,friends\r\nX-PHONE-RING:bell\r\nEND:VCARD\r\n"));

  // A name changed in the book: N and FN anew, the unchanged given name in the card's text.
  EditRecord("Nowak", [](ContactRecord& r) { SetShortText(r.Last, "Nowak-Lis"); });
  Synced();
  const std::string card = ReadFile("dir/6f1c.vcf");
  EXPECT_NE(card.find("N:Nowak-Lis;\xC5\x81ukasz;;Dr.;\r\nFN:\xC5\x81ukasz Nowak-Lis\r\n"), std::string::npos) << card;
  EXPECT_EQ(FolderContacts(), BookContacts());
}

// A note longer than the book's four lines keeps what they could not hold when the book
// changes one of them: a line past the fourth, and the rest of a line cut at 60 characters.
TEST_F(SyncTest, NoteLinesBeyondTheBookStayInTheCard) {
  const std::string long_line = std::string(60, 'a') + "\xC5\x82" + std::string(9, 'b');  // 70 characters
  WriteFile("dir/n.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Note;Ned\r\nNOTE:one\\ntwo\\nthree\\n" + long_line +
                             "\\nsix\r\nEND:VCARD\r\n");
  Synced();
  EXPECT_EQ(BookContacts().at("Note").at("Note4"), std::string(60, 'a'));
  EditRecord("Note", [](ContactRecord& r) { SetShortText(r.Note1, "ONE"); });
  Synced();
  std::string card = ReadFile("dir/n.vcf");
  for (size_t fold; (fold = card.find("\r\n ")) != std::string::npos;) card.erase(fold, 3);
  EXPECT_NE(card.find("NOTE:ONE\\ntwo\\nthree\\n" + long_line + "\\nsix\r\n"), std::string::npos) << card;
  EXPECT_EQ(FolderContacts(), BookContacts());
  EXPECT_EQ(Synced().planned.size(), 0u);
}

TEST_F(SyncTest, RewrittenFieldsReadBackAsTheBookHoldsThem) {
  // Every synced field changed at once on a minimal card, a 2.1 card among them.
  for (const char* version : {"3.0", "2.1"}) {
    SCOPED_TRACE(version);
    std::filesystem::remove("qvl.db");
    ClearSyncSides();
    WriteFile("dir/x.vcf", std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\nN:Old;Al\r\nNOTE:keep me\r\n"
                                                                           "X-KEEP:yes\r\nEND:VCARD\r\n");
    Synced();
    EditRecord("Old", [](ContactRecord& r) {
      SetShortText(r.First, "Zo\x84, Jr");  // code page 437 a-umlaut
      SetShortText(r.Last, "Ng; Li");
      SetShortText(r.Company, "A\\B, Co");
      SetShortText(r.Address1, "1 Main St");
      SetShortText(r.Address2, "Suite 2");
      SetShortText(r.City, "Town");
      SetShortText(r.State, "NY");
      SetShortText(r.Zip, "10001");
      SetShortText(r.Country, "USA");
      SetShortText(r.Phone2, "555-2");
      SetShortText(r.Fax, "555-9");
      SetShortText(r.Note1, "line one");
      SetShortText(r.Note3, "line = three");
      SetShortText(r.BirthDate, "04/15/1996");  // a card's date comes back with its century
      SetShortText(r.OtherDate, "someday");
    });
    const auto book = BookContacts();
    EXPECT_EQ(Synced().changed_in_folder, 1);
    EXPECT_EQ(FolderContacts(), book);
    EXPECT_NE(ReadFile("dir/x.vcf").find("X-KEEP:yes\r\n"), std::string::npos);
    EXPECT_EQ(Synced().planned.size(), 0u);
  }
}

TEST_F(SyncTest, FirstSyncPairsByUidThenByNameAndPhone) {
  WriteBook({Person("00001", "Lee", "Ann", "111"), Person("00002", "Moss", "Bob", "222")});
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=3\r\nFOLDERID=0123456789abcdef\r\n");
  // Bob by his UID, with a city the book lacks; Ann by name and phone from a phone's card;
  // Cy is new.
  WriteFile("dir/bob.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:quorvel-0123456789abcdef-00002\r\nN:Moss;Robert;;;\r\n"
                           "TEL:222\r\nADR:;;;Springfield;IL;;\r\nEND:VCARD\r\n");
  WriteFile("dir/a1.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a1\r\nN:Lee;Ann;;;\r\nTEL:111\r\n"
                          "ADR:;;;Springfield;IL;;\r\nEMAIL:ann@example.org\r\nEND:VCARD\r\n");
  WriteFile("dir/c1.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:c1\r\nN:Nye;Cy;;;\r\nEND:VCARD\r\n");
  const SyncOutcome o = Synced();
  // Bob's first names differ with no earlier sync to say who changed: a conflict.
  ASSERT_EQ(o.conflicts.size(), 1u);
  EXPECT_NE(o.conflicts[0].find("First"), std::string::npos);
  EXPECT_EQ(o.added_to_book, 1);
  EXPECT_EQ(o.added_to_folder, 0);
  EXPECT_EQ(BookRecords().size(), 3u);
  EXPECT_EQ(CardFiles().size(), 3u);
  Synced(ConflictRule::Folder);
  EXPECT_EQ(BookContacts(), FolderContacts());
  EXPECT_EQ(BookContacts().at("Moss").at("First"), "Robert");
  EXPECT_NE(ReadFile("dir/a1.vcf").find("EMAIL:ann@example.org"), std::string::npos);
}

TEST_F(SyncTest, WipeGuardStopsUnlessForced) {
  ThreeInStep();
  const std::string book_before = ReadFile("qvl.db");
  for (const std::string& f : CardFiles()) std::filesystem::remove("dir/" + f);
  SyncOutcome o;
  EXPECT_FALSE(RunSync(o));
  EXPECT_NE(o.stopped.find("would delete 3 of the book's 3 contacts"), std::string::npos) << o.stopped;
  EXPECT_EQ(ReadFile("qvl.db"), book_before);
  EXPECT_TRUE(RunSync(o, ConflictRule::Leave, true));
  EXPECT_EQ(BookRecords().size(), 0u);

  // Each side's deletions against what that side holds now, which the other side's count
  // does not tell: half goes through, more than half stops.
  struct Case {
    int in_step;                      // contacts on both sides after a first sync
    int records_deleted, cards_deleted;
    int records_added, cards_added;  // since, on each side
    bool stops;
  };
  const Case cases[] = {
      {2, 1, 0, 0, 0, false},  // 1 of the folder's 2 cards (the book holds 1)
      {3, 2, 0, 0, 0, true},   // 2 of 3
      {3, 2, 0, 0, 1, false},  // 2 of the folder's 4 cards, one of them new
      {1, 1, 0, 0, 0, true},   // 1 of 1
      {2, 0, 1, 0, 0, false},  // 1 of the book's 2 contacts (the folder holds 1)
      {3, 0, 2, 0, 0, true},   // 2 of 3
      {3, 0, 2, 1, 0, false},  // 2 of the book's 4 contacts, one of them new
  };
  const char* const last[] = {"Lee", "Moss", "Nye", "Orr"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in_step) + " in step, " + std::to_string(c.records_deleted) + " records and " +
                 std::to_string(c.cards_deleted) + " cards deleted");
    ClearSyncSides();
    std::vector<ContactRecord> records;
    for (int i = 0; i < c.in_step; ++i) records.push_back(Person("0000" + std::to_string(i + 1), last[i], "Al", "1"));
    WriteBook(records);
    Synced();
    for (int i = 0; i < c.records_deleted; ++i) DeleteRecordNamed(last[i]);
    for (int i = 0; i < c.cards_deleted; ++i) std::filesystem::remove(CardHolding(std::string("N:") + last[i]));
    if (c.records_added > 0) {
      records = BookRecords();
      records.push_back(Person("00009", "Zorn", "Zed", "9"));
      WriteBook(records);
    }
    if (c.cards_added > 0) WriteFile("dir/new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Poe;Ed;;;\r\nEND:VCARD\r\n");
    const std::string book = ReadFile("qvl.db");
    const std::vector<std::string> cards = CardFiles();
    EXPECT_EQ(RunSync(o), !c.stops) << o.stopped;
    EXPECT_EQ(o.stop, c.stops ? SyncStop::WipeGuard : SyncStop::None);
    if (c.stops) {
      EXPECT_EQ(ReadFile("qvl.db"), book);
      EXPECT_EQ(CardFiles(), cards);
    } else {
      EXPECT_EQ(o.deleted_from_folder, c.records_deleted);
      EXPECT_EQ(o.deleted_from_book, c.cards_deleted);
    }
  }
}

TEST_F(SyncTest, DryRunChangesNothing) {
  ThreeInStep();
  ActOnBook(Act::Phone);
  ActOnFolder(Act::City);
  const std::string book = ReadFile("qvl.db"), state = ReadFile("qvl.syn"), card = ReadFile(CardHolding("Ann"));
  SyncOutcome o;
  ASSERT_TRUE(RunSync(o, ConflictRule::Leave, false, true));
  const std::string ann_card = "quorvel-" + IniReadString("folderid", kIniFileName) + "-00001.vcf";
  EXPECT_EQ(o.planned, (std::vector<std::string>{"changed in the book: Ann Lee: City",
                                                 "changed in dir: Ann Lee (" + ann_card + "): Phone1"}));
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(ReadFile("qvl.syn"), state);
  EXPECT_EQ(ReadFile(CardHolding("Ann")), card);

  // A folder that has no id yet: the dry run names a new card as the sync then writes it.
  ClearSyncSides();
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=2\r\n");
  WriteBook({Person("00001", "Lee", "Ann", "111")});
  ASSERT_TRUE(RunSync(o, ConflictRule::Leave, false, true));
  const std::string new_card = "quorvel-" + IniReadString("folderid", kIniFileName) + "-00001.vcf";
  EXPECT_EQ(o.planned, std::vector<std::string>{"added to dir: Ann Lee (" + new_card + ")"});
  EXPECT_TRUE(CardFiles().empty());
  Synced();
  EXPECT_EQ(CardFiles(), std::vector<std::string>{new_card});
}

// A sync stopped at any of its file operations (a kill leaves no more behind than a failed
// write does) is finished by the next one: each side as a whole run leaves it, nothing lost,
// doubled or made a conflict.
TEST_F(SyncTest, StoppedAtEveryFileOperationTheNextSyncConverges) {
  auto prepare = [] {
    ClearSyncSides();
    ThreeInStep();
    WriteBook({});  // reset below
    WriteBook({Person("00001", "Lee", "Ann", "111"), Person("00002", "Moss", "Bob", "222"),
               Person("00003", "Nye", "Cy", "333"), Person("00004", "Orr", "Di", "444")});  // added in the book
    EditRecord("Moss", [](ContactRecord& r) { SetShortText(r.City, "Capital City"); });
    Replace(CardHolding("Ann"), ":111\r\n", ":555\r\nEMAIL:ann@example.org\r\n");  // kept beside the record
    std::filesystem::remove(CardHolding("Cy"));
    WriteFile("dir/new.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:new-1\r\nN:Poe;Ed;;;\r\nEND:VCARD\r\n");
  };
  prepare();
  Synced();
  const auto want = BookContacts();
  ASSERT_EQ(want, FolderContacts());
  ASSERT_EQ(want.size(), 4u);

  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    prepare();
    const ChildResult stopped = RunInChild([nth] {
      ClearFileFaults();
      InjectFileFault(nth, EIO);
      SyncOutcome o;
      RunSync(o);
      // 0 once the sync ran to its end before the fault's turn came.
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    // A full disk or a failing write leaves no work file of the book's or the state's.
    for (const char* work : {"qvl.$$$", "qvl.syn$", "qvl.crd$"}) EXPECT_FALSE(FileThere(work)) << work;
    const ChildResult next = RunInChild([] {
      ClearFileFaults();
      SyncOutcome o;
      std::exit(RunSync(o) && o.conflicts.empty() && o.problems.empty() ? 0 : 3);
    });
    ASSERT_EQ(next.exit_code, 0) << next.err;
    EXPECT_EQ(BookContacts(), want);
    EXPECT_EQ(FolderContacts(), want);
    EXPECT_NE(KeptCard("Lee").find("ann@example.org"), std::string::npos);
    for (const std::string& f : CardFiles()) EXPECT_EQ(f.find(kCardWorkSuffix), std::string::npos) << f;
    SyncOutcome o;
    ASSERT_TRUE(RunSync(o));
    EXPECT_TRUE(o.planned.empty()) << o.planned[0];
    if (stopped.exit_code == 0) break;
  }
}

// The phone's edit of Ann's card as a sync engine writes it: the card anew, renamed into
// place. Nothing to edit once the sync has removed the card.
bool phone_edited = false;
void PhoneChangesAnnsPhone() {
  for (const std::string& name : CardFiles()) {
    const std::string card = "dir/" + name;
    std::string text = ReadFile(card);
    if (text.find("N:Lee;Ann") == std::string::npos) continue;
    const size_t tel = text.find("\r\nTEL"), value = text.find(':', tel), end = text.find('\r', value);
    text.replace(value + 1, end - value - 1, "5555");
    WriteFile("dir/.phone", text);
    std::filesystem::rename("dir/.phone", card);
    phone_edited = true;
  }
}

// A card the phone changes while a sync runs, at whatever point of it: this sync or the next
// carries the change over, none takes the card as seen.
TEST_F(SyncTest, CardChangedWhileTheSyncRunsIsCarriedOver) {
  // What the sync finds to do: a card to rewrite, one to remove, one to rewrite whose record
  // takes the card's earlier change.
  const std::pair<Act, Act> changes[] = {{Act::City, Act::None}, {Act::Delete, Act::None}, {Act::City, Act::Phone}};
  for (const auto& [book, folder] : changes) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::to_string(static_cast<int>(book)) + "/" + std::to_string(static_cast<int>(folder)) +
                   " at operation " + std::to_string(nth));
      ClearSyncSides();
      ThreeInStep();
      ActOnBook(book);
      ActOnFolder(folder);
      phone_edited = false;
      ClearFileFaults();
      RunAtFileOperation(nth, PhoneChangesAnnsPhone);
      SyncOutcome o;
      ASSERT_TRUE(RunSync(o)) << o.stopped;
      const bool ran = FileOperationCount() >= nth;
      ClearFileFaults();
      Synced();
      const auto contacts = BookContacts();
      EXPECT_EQ(contacts, FolderContacts());
      // Without the phone's edit, the book's change alone.
      if (book == Act::Delete && !phone_edited) {
        EXPECT_EQ(contacts.count("Lee"), 0u);
      } else {
        ASSERT_EQ(contacts.count("Lee"), 1u);
        EXPECT_EQ(contacts.at("Lee").at("Phone1"), phone_edited ? "5555" : folder == Act::Phone ? "999" : "111");
        if (book == Act::City) {
          EXPECT_EQ(contacts.at("Lee").at("City"), "Shelbyville");
        }
      }
      const SyncOutcome again = Synced();
      EXPECT_TRUE(again.planned.empty()) << again.planned[0];
      if (!ran) break;
    }
  }
}

}  // namespace

namespace {

TEST_F(SyncTest, StateFileIsAnOwnFileOfTheFolder) {
  EXPECT_EQ(SyncStateFileName("qvl.db"), "qvl.syn");
  EXPECT_EQ(SyncStateFileName("books/my.book.db"), "books/my.book.syn");
  EXPECT_EQ(SyncStateFileName("./plain"), "./plain.syn");
  EXPECT_EQ(SyncStateFileName("odd.syn"), "odd.syn.syn");  // never the book itself
  EXPECT_EQ(OwnFileAt("qvl.syn", "qvlbus.db").kind, OwnFile::SyncState);
  EXPECT_EQ(OwnFileAt("./qvlbus.syn$", "qvl.db").kind, OwnFile::WorkFile);
}

}  // namespace

/*
 * Checks how a contact book on disk is changed, searched and listed: a test writes a small book,
 * runs a store function and compares the bytes, names or files left behind. Records stand in key
 * order, and a change copies the book into a work file that then takes the book's name. The
 * currentfile setting picks the book and CurrentBookTitle picks its order, so both have to fit the
 * book before a store function is called. Failures that end the program are run in a child
 * process, whose exit code and message the test then reads.
 */
#include "db/record_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "db/contact_fixture.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"

namespace {

// Clears the book state left by the previous test before choosing qvl.db, so each test starts from
// the same current book.
class RecordStoreTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    ResetBookStateForTest();
    UseBook("qvl.db");
  }
};

using Names = std::vector<std::string>;

// A new record goes in front of the first record whose key is greater, or at the end if there is
// none. Records with equal keys therefore stay in the order they were added.
TEST_F(RecordStoreTest, InsertPutsTheRecordAfterEveryKeyNotGreater) {
  struct Case {
    const char* what;
    const char* title;
    std::vector<ContactRecord> book;
    ContactRecord insert;
    Names expected;
  };
  // Expected names read last name, first name, number. In the business case Zed goes before Able
  // because Acme sorts before Beta. Letters compare by character code, so a capital S (83) comes
  // before a small s (115), and Smithers stands ahead of smith.
  const Case cases[] = {
      {"empty book", kPersonalTitle, {}, Contact("00001", "Lee", "Ann"), {"Lee,Ann#00001"}},
      {"after an equal key",
       kPersonalTitle,
       {Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")},
       Contact("00003", "Lee", "Ann"),
       {"Lee,Ann#00001", "Lee,Ann#00003", "Moss,Al#00002"}},
      {"greatest appends",
       kPersonalTitle,
       {Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")},
       Contact("00003", "Young", "Al"),
       {"Lee,Ann#00001", "Moss,Al#00002", "Young,Al#00003"}},
      {"least goes first",
       kPersonalTitle,
       {Contact("00001", "Lee", "Ann")},
       Contact("00002", "Adams", "Al"),
       {"Adams,Al#00002", "Lee,Ann#00001"}},
      {"business book by company and last",
       kBusinessTitle,
       {Contact("00001", "Able", "", "Beta")},
       Contact("00002", "Zed", "", "Acme"),
       {"Zed,#00002", "Able,#00001"}},
      {"upper case before lower",
       kPersonalTitle,
       {Contact("00001", "Smithers", ""), Contact("00002", "smith", "")},
       Contact("00003", "Smithe", "Al"),
       {"Smithe,Al#00003", "Smithers,#00001", "smith,#00002"}},
  };
  for (const Case& c : cases) {
    // The title decides which fields form the key and outlasts a case, so each case sets its own.
    CurrentBookTitle = c.title;
    WriteFile("qvl.db", BookBytes(c.book));
    InsertRecord(c.insert);
    EXPECT_EQ(BookNames("qvl.db"), c.expected) << c.what;
    // The work file has taken the book's name, so nothing is left under its own.
    EXPECT_FALSE(FileThere("qvl.$$$")) << c.what;
  }
}

TEST_F(RecordStoreTest, RecordsAreCopiedByteForByteAndPartialTailsDropped) {
  std::vector<ContactRecord> book = {Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")};
  book[1].Last.bytes[0] = 255;  // damaged: sorts by its 40 characters, copied as it stands
  ContactRecord added = ClearedRecord();
  // Loo falls between Lee and Moss, so the new record has to be placed before the damaged one by
  // comparing with its key.
  SetShortText(added.Last, "Loo");
  SetShortText(added.RecordNo, "00003");
  // Four extra bytes are less than a record. They are not copied, so the rewritten book ends at a
  // whole record.
  WriteFile("qvl.db", BookBytes(book) + "tail");
  InsertRecord(added);
  EXPECT_EQ(ReadFile("qvl.db"), BookBytes({book[0], added, book[1]}));

  WriteFile("qvl.db", BookBytes(book) + "tail");
  DeleteRecord(Contact("99999", "", ""));
  EXPECT_EQ(ReadFile("qvl.db"), BookBytes(book)) << "nothing matched: rewritten all the same";
  // Deleting has a work file of its own, which must be gone even when no record matched.
  EXPECT_FALSE(FileThere("~CTRCUS.$T$"));
}

TEST_F(RecordStoreTest, DeleteRemovesOnlyTheFirstRecordOfTheNumber) {
  // Two records share number 00002. The search stops counting at the first, Lee, and Moss is
  // copied like any other record.
  WriteFile("qvl.db", BookBytes({Contact("00001", "Adams", "Al"), Contact("00002", "Lee", "Ann"),
                                 Contact("00002", "Moss", "Al")}));
  ContactRecord target = Contact("00002", "Other", "Fields");  // only RecordNo counts
  DeleteRecord(target);
  EXPECT_EQ(BookNames("qvl.db"), (Names{"Adams,Al#00001", "Moss,Al#00002"}));
}

TEST_F(RecordStoreTest, ReplaceGivesTheBookDeleteThenInsertWouldInOnePass) {
  // The book is in key order and holds 00002 twice, as Lee and as Zed, so a replacement that took
  // out both would show.
  const std::vector<ContactRecord> book = {
      Contact("00001", "Adams", "Al"), Contact("00002", "Lee", "Ann"),
      Contact("00003", "Lee", "Ann"), Contact("00004", "Moss", "Al"), Contact("00002", "Zed", "Al")};
  struct Case {
    const char* what;
    ContactRecord edited;
    Names expected;
  };
  // With an unchanged key a record can still move: 00002 is taken out and put back after its
  // equals, so it ends up behind 00003. A number that is not in the book removes nothing, and the
  // record is simply added.
  const Case cases[] = {
      {"moves towards the end", Contact("00001", "Young", "Al"),
       {"Lee,Ann#00002", "Lee,Ann#00003", "Moss,Al#00004", "Young,Al#00001", "Zed,Al#00002"}},
      {"moves after its equals", Contact("00003", "Adams", "Al"),
       {"Adams,Al#00001", "Adams,Al#00003", "Lee,Ann#00002", "Moss,Al#00004", "Zed,Al#00002"}},
      {"same key, same place after its equals", Contact("00002", "Lee", "Ann"),
       {"Adams,Al#00001", "Lee,Ann#00003", "Lee,Ann#00002", "Moss,Al#00004", "Zed,Al#00002"}},
      {"first of a repeated number", Contact("00002", "Baker", "Al"),
       {"Adams,Al#00001", "Baker,Al#00002", "Lee,Ann#00003", "Moss,Al#00004", "Zed,Al#00002"}},
      {"a number not on file is added", Contact("0", "Kim", "Al"),
       {"Adams,Al#00001", "Kim,Al#0", "Lee,Ann#00002", "Lee,Ann#00003", "Moss,Al#00004",
        "Zed,Al#00002"}},
  };
  for (const Case& c : cases) {
    // The extra byte is a broken tail, which both ways of changing the book have to drop.
    WriteFile("qvl.db", BookBytes(book) + "x");
    DeleteRecord(c.edited);
    InsertRecord(c.edited);
    const std::string two_passes = ReadFile("qvl.db");

    // The same starting book again, so the single pass can be compared byte for byte with delete
    // followed by insert.
    WriteFile("qvl.db", BookBytes(book) + "x");
    ReplaceRecord(c.edited);
    EXPECT_EQ(ReadFile("qvl.db"), two_passes) << c.what;
    // Equal bytes alone would also pass if both ways made the same mistake; the written-out list
    // rules that out.
    EXPECT_EQ(BookNames("qvl.db"), c.expected) << c.what;
  }
}

TEST_F(RecordStoreTest, ReadAndFind) {
  const std::vector<ContactRecord> book = {Contact("00001", "Adams", "Al"),
                                           Contact("00002", "Lee", "Ann")};
  WriteFile("qvl.db", BookBytes(book));
  ContactRecord r = ClearedRecord();
  // Positions count from 1, so 2 reads the second record, book[1].
  ReadRecordAt(2, r);
  EXPECT_EQ(RecordBytes(r), RecordBytes(book[1]));
  FindRecord("00001", r);
  EXPECT_EQ(RecordBytes(r), RecordBytes(book[0]));

  FindRecord("00009", r);
  // A search that fails leaves the last record it read in r, with the company replaced by the
  // message and the number by 0. Callers can tell by the number.
  ContactRecord expected = book[1];
  SetShortText(expected.Company, "(Error! Not on File!)");
  SetShortText(expected.RecordNo, "0");
  EXPECT_EQ(RecordBytes(r), RecordBytes(expected)) << "the last record, marked not on file";

  WriteFile("qvl.db", "");
  // With an empty book nothing is read, so the caller's other fields stay. The number still
  // becomes 0, although the one asked for was already in r.
  r = Contact("00005", "Kept", "Fields");
  FindRecord("00005", r);
  EXPECT_EQ(ShortText(r.RecordNo), "0");
  EXPECT_EQ(ShortText(r.Company), "(Error! Not on File!)");
  EXPECT_EQ(ShortText(r.Last), "Kept");
}

TEST_F(RecordStoreTest, ListFileHoldsOneBlankFilledLinePerRecord) {
  CurrentBookTitle = kBusinessTitle;
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann", "Acme"),
                                 Contact("00002", "Moss", "Al", "Beta")}) + "partial");
  BuildRecordList("~CTRTMP.$$$");
  const std::string list = ReadFile("~CTRTMP.$$$");
  // A list line is 81 bytes, a length byte and 80 characters, so two records make 162 and the
  // partial record adds none. This check has to stop the test, because the slices below rely on
  // the size.
  ASSERT_EQ(list.size(), 2 * 81u);
  for (int i = 0; i < 2; ++i) {
    const ContactRecord r = ReadBook("qvl.db")[static_cast<size_t>(i)];
    const std::string line = FormatListLine(r);
    // The length byte counts the text without its filling: a line of 70 characters would be stored
    // as 70, the text and ten blanks.
    std::string expected = std::string(1, static_cast<char>(line.size())) + line;
    expected.resize(81, ' ');
    EXPECT_EQ(list.substr(static_cast<size_t>(i) * 81, 81), expected);
  }
  EXPECT_EQ(ScreenTextAt(1, 25, 15), " Formatting... ");
}

TEST_F(RecordStoreTest, ListOfAnEmptyOrMissingBookIsAnEmptyFileWithoutMessage) {
  for (bool present : {true, false}) {
    std::remove("qvl.db");
    if (present) WriteFile("qvl.db", "");
    // Old content shows whether the list is really written anew. With no records the file must end
    // up empty, not removed and not left alone.
    WriteFile("~CTRTMP.$$$", "stale");
    BuildRecordList("~CTRTMP.$$$");
    EXPECT_TRUE(FileThere("~CTRTMP.$$$"));
    EXPECT_EQ(ReadFile("~CTRTMP.$$$"), "");
    EXPECT_EQ(ScreenRowText(25).find("Formatting"), std::string::npos);
    EXPECT_EQ(FileThere("qvl.db"), present) << "listing never creates a book";
  }
}

TEST_F(RecordStoreTest, MissingBookFallsBackToQvlDb) {
  struct Case {
    const char* what;
    const char* ini;
    bool qvl_db_present;
  } cases[] = {
      {"no currentfile", "", false},
      {"empty currentfile", "CURRENTFILE=\r\n", false},
      {"empty currentfile, qvl.db kept", "CURRENTFILE=\r\n", true},
  };
  for (const Case& c : cases) {
    std::remove("qvl.db");
    // Written straight to disk, which also undoes the currentfile that the previous case stored.
    WriteFile("qvl.ini", c.ini);
    if (c.qvl_db_present) WriteFile("qvl.db", BookBytes({Contact("00001", "Moss", "Al")}));
    InsertRecord(Contact("00002", "Lee", "Ann"));
    // The fallback is stored in the settings too, so later calls find the same book.
    EXPECT_EQ(IniReadString("currentfile", "qvl.ini"), "qvl.db") << c.what;
    Names expected = {"Lee,Ann#00002"};
    // An existing qvl.db keeps its record. Lee sorts before Moss, so the new record goes in front.
    if (c.qvl_db_present) expected.push_back("Moss,Al#00001");
    EXPECT_EQ(BookNames("qvl.db"), expected) << c.what;
  }
}

// A business book not made yet is made under its own name by its first record, in its own
// order; qvl.db and currentfile stay as they were.
TEST_F(RecordStoreTest, AMissingBookIsMadeUnderItsOwnName) {
  const std::string personal = BookBytes({Contact("00001", "Moss", "Al")});
  WriteFile("qvl.db", personal);
  WriteFile("qvl.ini", "CURRENTFILE=qvlbus.db\r\n");
  CurrentBookTitle = kBusinessTitle;
  // The first insert has to create qvlbus.db; the second finds it and goes ahead, Acme sorting
  // before Zeta.
  InsertRecord(Contact("00002", "Lee", "Ann", "Zeta"));
  InsertRecord(Contact("00003", "Adams", "Bo", "Acme"));
  EXPECT_EQ(BookNames("qvlbus.db"), (Names{"Adams,Bo#00003", "Lee,Ann#00002"}));
  EXPECT_EQ(ReadFile("qvl.db"), personal);
  EXPECT_EQ(IniReadString("currentfile", "qvl.ini"), "qvlbus.db");
}

// A qvl.db this user may write but not read is still a book: FileExists says no to it, and
// creating it anew would empty it. The change must stop instead, leaving it whole.
TEST_F(RecordStoreTest, FallbackNeverEmptiesAQvlDbItCannotOpen) {
  const std::string records = BookBytes({Contact("00001", "Moss", "Al")});
  WriteFile("qvl.db", records);
  WriteFile("qvl.ini", "CURRENTFILE=\r\n");
  // The child may run as another user, who still needs to create files in the folder and to read
  // and write the settings. That leaves the book's own permissions, write but not read, as what
  // stops the change.
  chmod(dir.c_str(), 0777);
  chmod("qvl.ini", 0666);
  chmod("qvl.db", 0222);
  // Giving up root cannot be undone and the failed insert ends the process, so both happen in a
  // child. Exit code 99 means the user could not be changed, which cannot be mistaken for the
  // expected 5.
  ChildResult r = RunInChild([] {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(99);  // permissions bind only a user
    InsertRecord(Contact("00002", "Lee", "Ann"));
  });
  EXPECT_EQ(r.exit_code, 5) << r.err;
  // Searching backwards from position 0 can match just at the start, so this asks whether the
  // message begins with the text.
  EXPECT_EQ(r.err.rfind("Runtime error 5 at open qvl.db", 0), 0u) << r.err;
  // Readable again, so that the test itself can compare the contents.
  chmod("qvl.db", 0644);
  EXPECT_EQ(ReadFile("qvl.db"), records);
}

// A read-only book still counts and lists its records, and every change to it stops naming
// it before anything is written: no work file, no other book, no settings write.
TEST_F(RecordStoreTest, ReadOnlyBookIsReadButNeverChanged) {
  const std::string records =
      BookBytes({Contact("00001", "Lee", "Ann", "Beta"), Contact("00002", "Moss", "Al", "Acme")});
  const struct {
    const char* book;
    const char* title;
  } books[] = {{"qvl.db", kPersonalTitle}, {"qvlbus.db", kBusinessTitle}};
  const struct {
    const char* what;
    std::function<void()> run;
  } changes[] = {
      {"insert", [] { InsertRecord(Contact("00003", "Lee", "Bo")); }},
      {"delete", [] { DeleteRecord(Contact("00001", "", "")); }},
      {"replace", [] { ReplaceRecord(Contact("00002", "Young", "Al")); }},
  };
  for (const auto& b : books) {
    CurrentBookTitle = b.title;
    const std::string ini = std::string("CURRENTFILE=") + b.book + "\r\n";
    for (const auto& c : changes) {
      // qvl.db goes before the book is written, since the book may be qvl.db itself. In the
      // business rounds it stays missing, and the last check makes sure that no change created it.
      std::remove("qvl.db");
      WriteFile(b.book, records);
      WriteFile("qvl.ini", ini);
      // Set after writing, because the bits would get in the way of the write. They are opened up
      // again below, before the next round writes the book.
      chmod(b.book, 0444);
      EXPECT_EQ(RecordCount(), 2) << b.book;
      BuildRecordList("~CTRTMP.$$$");
      EXPECT_EQ(ReadFile("~CTRTMP.$$$").size(), 2 * kListRecordSize) << b.book;

      // The stop ends the process, so the change runs in a child and the exit code is compared
      // with 5, access denied.
      ChildResult r = RunInChild(c.run);
      const std::string at = std::string(b.book) + " " + c.what + ": " + r.err;
      EXPECT_EQ(r.exit_code, 5) << at;
      EXPECT_EQ(r.err.rfind(std::string("Runtime error 5 at replace ") + b.book + " (read-only)", 0), 0u)
          << at;
      chmod(b.book, 0644);
      EXPECT_EQ(ReadFile(b.book), records) << at;
      EXPECT_EQ(ReadFile("qvl.ini"), ini) << at;
      for (const char* other : {"qvl.$$$", "qvlbus.$$$", "~CTRCUS.$T$"})
        EXPECT_FALSE(FileThere(other)) << at << other;
      if (std::string(b.book) != "qvl.db") {
        EXPECT_FALSE(FileThere("qvl.db")) << at;
      }
    }
  }
}

// A read-only work file is the user's too: the change stops at it, the book as it was.
TEST_F(RecordStoreTest, ReplacingKeepsTheBooksPermissionBits) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Moss", "Al")}));
  // Inserting and deleting both put a new file in the book's place, so the bits have to be carried
  // over twice to arrive here as 0640.
  chmod("qvl.db", 0640);
  InsertRecord(Contact("00002", "Lee", "Ann"));
  DeleteRecord(Contact("00001", "", ""));
  struct stat st {};
  ASSERT_EQ(stat("qvl.db", &st), 0);
  // The mask removes the file type, which st_mode holds along with the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(BookNames("qvl.db"), (Names{"Lee,Ann#00002"}));
}

// A stray work file goes, read-only or not: the work file is always made afresh.
TEST_F(RecordStoreTest, AStrayWorkFileIsOverwritten) {
  // Inserting works through qvl.$$$ and deleting through ~CTRCUS.$T$, so one call of each meets
  // both leftovers.
  WriteFile("qvl.$$$", "left by an interrupted run");
  chmod("qvl.$$$", 0444);
  WriteFile("~CTRCUS.$T$", "also");
  WriteFile("qvl.db", BookBytes({Contact("00001", "Moss", "Al")}));
  InsertRecord(Contact("00002", "Lee", "Ann"));
  DeleteRecord(Contact("00001", "", ""));
  EXPECT_EQ(BookNames("qvl.db"), (Names{"Lee,Ann#00002"}));
  EXPECT_FALSE(FileThere("qvl.$$$"));
  EXPECT_FALSE(FileThere("~CTRCUS.$T$"));
}

TEST_F(RecordStoreTest, ABookNamedLikeItsWorkFileIsNotEmptied) {
  // The current book now has the name that inserting otherwise uses for its work file. Creating a
  // work file under that name would empty the book before it was read.
  UseBook("qvl.$$$");
  WriteFile("qvl.$$$", BookBytes({Contact("00001", "Moss", "Al")}));
  InsertRecord(Contact("00002", "Lee", "Ann"));
  EXPECT_EQ(BookNames("qvl.$$$"), (Names{"Lee,Ann#00002", "Moss,Al#00001"}));
}

// Every file operation a change makes is failed in turn, until the change gets through. Each
// failure must stop with the DOS error it reports, leaving the book and the settings as they
// were; only a failure after the copy has taken the book's name (the directory flush) finds
// the new book in place.
TEST_F(RecordStoreTest, EveryFailedFileOperationStopsAndLeavesTheBookWhole) {
  std::vector<ContactRecord> records;
  // Counting from 100 gives every name three digits, so the order of the text is the order of the
  // numbers, Name100 to Name219, and the book starts out sorted.
  for (int i = 0; i < 120; ++i)  // more than one buffer of the file layer
    records.push_back(Contact(RecordNumberText(i + 1), "Name" + std::to_string(100 + i), "Al"));
  const std::string before = BookBytes(records) + "tail";
  const std::string ini = "CURRENTFILE=qvl.db\r\nNEXTNUMBER=121\r\n";
  const ContactRecord edited = Contact("00050", "Name999", "Al");

  struct Operation {
    const char* what;
    std::function<void()> run;
  };
  // The changes fall in different places: Name150x goes right after Name150, number 60 is taken
  // from the middle, and number 50 moves from Name149 to the end as Name999.
  const Operation operations[] = {
      {"insert", [] { InsertRecord(Contact("00200", "Name150x", "Al")); }},
      {"delete", [] { DeleteRecord(Contact("00060", "", "")); }},
      {"replace", [&edited] { ReplaceRecord(edited); }},
  };
  const int errors[] = {EIO, ENOSPC, EACCES};
  for (const Operation& op : operations) {
    WriteFile("qvl.db", before);
    WriteFile("qvl.ini", ini);
    // A run without faults gives the book that a completed change must produce.
    op.run();
    const std::string after = ReadFile("qvl.db");
    // If the change altered nothing, the old and the new book could not be told apart below, so
    // the test stops.
    ASSERT_NE(after, before);

    for (int err : errors) {
      std::map<std::string, int> code_of;  // the operation named in the stop, and its code
      bool succeeded = false;
      // nth picks the file operation that fails. Once it is past the last one the change makes,
      // the child ends with 0 and the loop is done; the limit of 199 tries keeps it from running
      // on if that never happens.
      for (int nth = 1; nth < 200 && !succeeded; ++nth) {
        // An earlier round may have replaced the book or left a work file behind, so each one
        // starts from the same files.
        WriteFile("qvl.db", before);
        WriteFile("qvl.ini", ini);
        std::remove("qvl.$$$");
        std::remove("~CTRCUS.$T$");
        ChildResult r = RunInChild([&] {
          // The fault is set inside the child, so the test's own reading and writing is not hit by
          // it.
          InjectFileFault(nth, err);
          op.run();
        });
        const std::string at = op.what + (" errno " + std::to_string(err)) + " fault " +
                               std::to_string(nth) + ": " + r.err;
        if (r.exit_code == 0) {
          succeeded = true;
          EXPECT_EQ(ReadFile("qvl.db"), after) << at;
          continue;
        }
        // Built from the exit code, so the number in the message has to agree with the code the
        // process ended with.
        const std::string prefix = "Runtime error " + std::to_string(r.exit_code) + " at ";
        ASSERT_EQ(r.err.rfind(prefix, 0), 0u) << at;
        const std::string location = r.err.substr(prefix.size());
        // The first word of the location is the operation. A location starting with flush, a
        // blank, a dot and a blank gives flush, and the dot marks the folder itself: the rename is
        // done by then, so the new book is expected.
        const std::string verb = location.substr(0, location.find(' '));
        code_of[verb] = r.exit_code;
        const bool directory = location.rfind(verb + " . ", 0) == 0;
        EXPECT_EQ(ReadFile("qvl.db"), directory ? after : before) << at;
        EXPECT_EQ(ReadFile("qvl.ini"), ini) << at;
      }
      EXPECT_TRUE(succeeded) << op.what;
      // The failures users meet, with the numbers they are told.
      if (err == EACCES) {
        // Looking up a word that never appeared gives 0, so these checks also fail if no fault
        // struck that operation.
        EXPECT_EQ(code_of["create"], 5) << op.what;
        EXPECT_EQ(code_of["rename"], 5) << op.what;
      } else if (err == ENOSPC) {
        // A failed write is reported as 101 and a failed read as 100, whatever the system error
        // was; refused access is 5.
        EXPECT_EQ(code_of["write"], 101) << op.what;
      } else {
        EXPECT_EQ(code_of["read"], 100) << op.what;
        EXPECT_EQ(code_of["flush"], 101) << op.what;
      }
    }
  }
}

}  // namespace

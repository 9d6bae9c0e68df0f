/*
 * Runs the new, view/edit and delete commands from the keyboard's side and checks the files they
 * leave behind. The first fixture queues all the keys before the command starts, while the second
 * hands over one entry at each wait and notes what the screen and folder held at that moment. Most
 * checks compare the whole book file with its earlier bytes, so a stray write anywhere in it fails
 * the test.
 */
#include "db/record_commands.h"

#include <string>
#include <vector>

#include "config/ini_file.h"
#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "db/record_store.h"
#include "platform/headless_presenter.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"

namespace {

// Ctrl+Enter arrives as a line feed and plain Enter as a carriage return, which is how the two are
// told apart.
const std::string CtrlEnter = "\x0a", Esc = "\x1b";

class NewRecordCommandTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    // A fixed clock makes the date stamped into a new record predictable: 12/19/93.
    screen->SetClock(1993, 12, 19, 10, 30, 0);
    // There is no nextnumber entry, so the first record saved gets number 1.
    WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\n");
    WriteFile("zips.db", "");
  }
  // No starved wait and no key left over mean that the command used exactly the keys given, so a
  // prompt added or dropped fails here and not in some later check.
  void RunNew(const std::string& keys) {
    screen->QueueKeys(keys);
    NewRecordCommand();
    EXPECT_EQ(screen->starved, 0);
    EXPECT_FALSE(screen->KeysPending());
  }
};

TEST_F(NewRecordCommandTest, SavedCancelledAndTheNumberGivenBack) {
  RunNew("Ann\tLee" + CtrlEnter + "\r");
  // One record takes 670 bytes, so this also shows that exactly one was written.
  ASSERT_EQ(ReadFile("qvl.db").size(), 670u);
  ContactRecord first;
  ReadRecordAt(1, first);
  EXPECT_EQ(ShortText(first.RecordNo), "00001");
  EXPECT_EQ(ShortText(first.ContactDate), "12/19/93");
  EXPECT_EQ(ShortText(first.Last), "Lee");
  // A new record holds zeros after each field's text.
  EXPECT_EQ(first.Last.bytes[4], 0);
  // Byte 0 of the field is its length and "Lee" fills bytes 1 to 3, so byte 4 above is the first
  // after the text. The settings now hold the number for the next record.
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 2);

  // Both files are kept whole, since a cancelled record must leave neither a record in the book
  // nor a raised number in the settings.
  const std::string book = ReadFile("qvl.db"), ini = ReadFile("qvl.ini");
  RunNew("Zed" + Esc + "\r");
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(ReadFile("qvl.ini"), ini);

  // The number the cancelled record held goes to the next one, which sorts before Lee.
  RunNew("Al\tAdams" + CtrlEnter + "\r");
  ContactRecord second;
  ReadRecordAt(1, second);
  EXPECT_EQ(ShortText(second.RecordNo), "00002");
  EXPECT_EQ(ShortText(second.Last), "Adams");
}

TEST_F(NewRecordCommandTest, TheBusinessBookPlacesByCompany) {
  IniWriteString("currentfile", "qvlbus.db", kIniFileName);
  CurrentBookTitle = kBusinessTitle;
  WriteFile("qvlbus.db", BookBytes({Contact("00001", "Able", "A", "Acme"),
                                    Contact("00002", "Zed", "Z", "Gamma")}));
  // Last Aaron would come first by name; by company Beta goes between Acme and Gamma.
  RunNew("\tAaron\tBeta" + CtrlEnter + "\r");
  ContactRecord middle;
  ReadRecordAt(2, middle);
  EXPECT_EQ(ShortText(middle.Company), "Beta");
  // Three records show that Beta was put in between and did not replace Acme or Gamma.
  EXPECT_EQ(RecordCount(), 3);
}


std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class RecordCommandsTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    UseBook("qvl.db");
    // The records are in order of last name, the order the commands keep, and the bytes are held
    // in book so that a test can show that nothing was written.
    book = BookBytes({Contact("00001", "Adams", "Al"), Contact("00002", "Lee", "Ann"),
                      Contact("00003", "Moss", "Bo")});
    WriteFile("qvl.db", book);
  }
  // Runs a command with one key given at each wait; what each wait showed is kept.
  void Run(void (*command)(), const std::vector<std::string>& keys) {
    size_t next = 0;
    // The title is noted before the key is queued, so entry 0 shows the command's first wait.
    screen->on_idle = [this, keys, next]() mutable {
      titles.push_back(ScreenTextAt(1, 1, 80));
      list_there.push_back(FileThere(kListFileName));
      if (next < keys.size()) screen->QueueKeys(keys[next++]);
    };
    command();
  }
  std::string book;
  std::vector<std::string> titles;
  std::vector<bool> list_there;
};

TEST_F(RecordCommandsTest, LeavingTheListWritesNothingAndErasesIt) {
  struct Case {
    void (*command)();
    const char* title;
  } const cases[] = {{ViewEditCommand, "View/Edit Records"}, {DeleteRecordCommand, "Delete a Record"}};
  for (const Case& c : cases) {
    titles.clear();
    Run(c.command, {"\x1b"});
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(titles[0].find(c.title), std::string::npos) << titles[0];
    EXPECT_TRUE(list_there[0]);
    EXPECT_FALSE(FileThere(kListFileName)) << c.title;
    EXPECT_EQ(ReadFile("qvl.db"), book) << c.title;
    EXPECT_EQ(SavedScreenCount(), 0);
  }
}

TEST_F(RecordCommandsTest, AnEmptyOrMissingBookEndsAtOnce) {
  // The empty book comes first, and the second round removes it.
  for (bool present : {true, false}) {
    if (present) WriteFile("qvl.db", "");
    else std::remove("qvl.db");
    for (void (*command)() : {ViewEditCommand, DeleteRecordCommand}) {
      titles.clear();
      Run(command, {});
      // No title means that the command never waited for a key.
      EXPECT_TRUE(titles.empty());
      EXPECT_FALSE(FileThere(kListFileName));
      // A missing book must still be missing: looking for records does not create the file.
      EXPECT_EQ(FileThere("qvl.db"), present);
    }
  }
}

// Ctrl+Enter leaves the fields, Enter takes Ok.
const std::vector<std::string> kSave = {"\n", "\r"};
const std::string kDown("\0\x50", 2);

TEST_F(RecordCommandsTest, EditingMovesTheRecordToItsNewPlaceUnderItsNumber) {
  // Enter on Adams; Tab to Last, Home, Del five times, "Young", save.
  std::vector<std::string> keys = {"\r", "\t", std::string("\0\x47", 2)};
  // Home puts the cursor at the start of the field, and five Dels take out the five letters of
  // "Adams" before "Young" is typed.
  for (int i = 0; i < 5; ++i) keys.push_back(std::string("\0\x53", 2));
  keys.push_back("Young");
  Run(ViewEditCommand, keys + kSave);
  // The record moves from first place to last, behind Moss, but keeps number 00001, so it was
  // moved and not added as a new one.
  EXPECT_EQ(BookNames("qvl.db"),
            (std::vector<std::string>{"Lee,Ann#00002", "Moss,Bo#00003", "Young,Al#00001"}));
  EXPECT_FALSE(FileThere(kListFileName));
}

TEST_F(RecordCommandsTest, DeleteAsksAndRemovesOnlyOnYes) {
  Run(DeleteRecordCommand, {kDown, "\r", "n"});
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_FALSE(FileThere(kListFileName));
  // The refused deletion left the book as it was, so the same keys pick Lee again.
  Run(DeleteRecordCommand, {kDown, "\r", "y"});
  EXPECT_EQ(BookNames("qvl.db"), (std::vector<std::string>{"Adams,Al#00001", "Moss,Bo#00003"}));
}

// A list line whose number is not on file (a number stored with a trailing blank reads back
// without it) gives the not-found record, which carries "0": the book's own "0" record is
// neither deleted nor replaced by it.
TEST_F(RecordCommandsTest, ANumberNotOnFileTouchesNoOtherRecord) {
  // The second line reads back as "7", which does not match the stored "7 ". The record that comes
  // back instead carries "0", the number Adams really has, so acting on it by number would hit
  // Adams.
  const std::string odd = BookBytes({Contact("0", "Adams", "Al"), Contact("7 ", "Lee", "Ann")});
  WriteFile("qvl.db", odd);
  Run(DeleteRecordCommand, {kDown, "\r", "y"});
  EXPECT_EQ(ReadFile("qvl.db"), odd);
  Run(ViewEditCommand, std::vector<std::string>{kDown, "\r"} + kSave);
  const std::vector<ContactRecord> after = ReadBook("qvl.db");
  // Saving the not-found record adds it as a third one, and the two originals keep their bytes.
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(RecordBytes(after[0]), RecordBytes(Contact("0", "Adams", "Al")));
  EXPECT_EQ(RecordBytes(after[1]), RecordBytes(Contact("7 ", "Lee", "Ann")));
  EXPECT_EQ(ShortText(after[2].RecordNo), "0");
  EXPECT_EQ(ShortText(after[2].Company), kNotOnFileCompany);
}

TEST_F(RecordCommandsTest, ABookThatVanishesWhileListedStopsTheProgram) {
  for (void (*command)() : {ViewEditCommand, DeleteRecordCommand}) {
    ChildResult r = RunInChild([&] {
      screen->on_idle = [this] {
        // The list is already up when the book goes, so Enter makes the command look for the
        // record in a file that is no longer there.
        std::remove("qvl.db");
        screen->QueueKeys("\r");
      };
      command();
    });
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_EQ(r.err.rfind("Runtime error 2 at ", 0), 0u) << r.err;
    // The child removes the book from the folder this test uses, so it is put back for the next
    // command.
    WriteFile("qvl.db", book);
  }
}

}  // namespace

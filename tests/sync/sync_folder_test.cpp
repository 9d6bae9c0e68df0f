#include <unistd.h>

#include "sync/sync_fixture.h"
#include "sync/sync_state.h"
#include "platform/card_folder.h"

namespace {

std::string StateFolderLine() {
  const std::string state = ReadFile("qvl.syn");
  const size_t start = state.find("\nfolder\t") + 1;
  return state.substr(start, state.find('\n', start) - start);
}

// The book, its settings and its card folder in home/, worked on from there.
void EnterHome(const char* home) {
  ::mkdir(home, 0777);
  ASSERT_EQ(::chdir(home), 0);
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nNEXTNUMBER=1\r\n");
  ::mkdir("dir", 0777);
}

// Ann's phone changed and Bob deleted in the book, since a sync of three.
void ChangeTheBook() {
  ActOnBook(Act::Phone);
  DeleteRecordNamed("Moss");
}

void ExpectTheBookChangesCarriedOver(const SyncOutcome& o) {
  EXPECT_TRUE(o.conflicts.empty()) << o.conflicts[0];
  EXPECT_EQ(o.changed_in_folder, 1);
  EXPECT_EQ(o.deleted_from_folder, 1);
  EXPECT_EQ(o.added_to_book, 0);
  EXPECT_EQ(BookContacts(), FolderContacts());
  EXPECT_EQ(BookContacts().at("Lee").at("Phone1"), "999");
  EXPECT_EQ(BookContacts().count("Moss"), 0u);
}

// The state names its folder from the book's folder: after a move of the whole folder the
// next sync carries the book's changes over, with no conflict and no deleted card coming back.
TEST_F(SyncTest, StateHoldsWhenTheWholeFolderMoves) {
  EnterHome("home");
  ThreeInStep();
  EXPECT_EQ(StateFolderLine(), "folder\tdir");
  ChangeTheBook();
  ASSERT_EQ(::chdir(".."), 0);
  ASSERT_EQ(::rename("home", "moved"), 0);
  ASSERT_EQ(::chdir("moved"), 0);
  ExpectTheBookChangesCarriedOver(Synced(ConflictRule::Folder));
  ASSERT_EQ(::chdir(dir.c_str()), 0);
}

// A state as older versions wrote it, naming the folder by its absolute path, is kept, and
// written anew with the name that holds when the folder moves.
TEST_F(SyncTest, OlderStateWithAnAbsoluteFolderPathIsKept) {
  ThreeInStep();
  const std::string absolute = CardFolderIdentity("dir");
  std::string state = ReadFile("qvl.syn");
  state.replace(state.find("folder\tdir\n"), 11, "folder\t" + absolute + "\n");
  WriteFile("qvl.syn", state);
  ChangeTheBook();
  ExpectTheBookChangesCarriedOver(Synced(ConflictRule::Folder));
  EXPECT_EQ(StateFolderLine(), "folder\tdir");
}

// A folder outside the book's folder has no path from it: the state names it absolutely.
TEST_F(SyncTest, FolderOutsideTheBooksFolderIsNamedByItsPath) {
  EnterHome("home");
  ::mkdir("../out", 0777);
  WriteBook({Person("00001", "Lee", "Ann", "111")});
  SyncRequest request;
  request.book = "qvl.db";
  request.folder = "../out";
  SyncOutcome o;
  ASSERT_TRUE(SyncBook(request, o)) << o.stopped;
  EXPECT_EQ(StateFolderLine(), "folder\t" + CardFolderIdentity("../out"));
  EXPECT_EQ(o.added_to_folder, 1);
  ASSERT_TRUE(SyncBook(request, o));
  EXPECT_TRUE(o.planned.empty());
  ASSERT_EQ(::chdir(dir.c_str()), 0);
}

}  // namespace

// Two books synced to one folder would copy each other's contacts and delete them from each
// other: the folder another book's state names is refused, by whatever path it is reached.
TEST_F(SyncTest, FolderOfAnotherBookIsRefused) {
  WriteFile("qvlbus.db", BookBytes({Person("00009", "Biz", "Bo", "900")}));
  SyncRequest business;
  business.book = "qvlbus.db";
  business.folder = "dir";
  SyncOutcome o;
  ASSERT_TRUE(SyncBook(business, o)) << o.stopped;
  WriteBook({Person("00001", "Lee", "Ann", "111"), Person("00002", "Moss", "Bob", "222"),
             Person("00003", "Nye", "Cy", "333")});
  ::symlink("dir", "link");
  ::mkdir("own", 0777);
  for (const char* folder : {"dir", "link", "./dir/"}) {
    SCOPED_TRACE(folder);
    const std::string book = ReadFile("qvl.db"), cards = ReadFile(CardHolding("Biz"));
    SyncRequest personal;
    personal.book = "qvl.db";
    personal.folder = folder;
    EXPECT_FALSE(SyncBook(personal, o));
    EXPECT_EQ(o.stop, SyncStop::FolderTaken);
    EXPECT_EQ(o.stopped, std::string(folder) + ": is the card folder of qvlbus.db (qvlbus.syn names it); "
                                               "a folder holds the cards of one book");
    const std::string biz_card = "quorvel-" + IniReadString("folderid", kIniFileName) + "-00009.vcf";
    EXPECT_EQ(CardFiles(), std::vector<std::string>{biz_card});
    EXPECT_EQ(ReadFile("qvl.db"), book);
    EXPECT_FALSE(FileThere("qvl.syn"));
  }
  // Each book with a folder of its own, and the business book with its own again.
  SyncRequest personal;
  personal.book = "qvl.db";
  personal.folder = "own";
  EXPECT_TRUE(SyncBook(personal, o)) << o.stopped;
  EXPECT_EQ(o.added_to_folder, 3);
  EXPECT_TRUE(SyncBook(business, o)) << o.stopped;
  EXPECT_TRUE(o.planned.empty());
}

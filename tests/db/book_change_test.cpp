#include "db/book_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "db/contact_fixture.h"
#include "platform/file_replacement.h"

namespace {

std::string Card(const std::string& name) { return name + ".new"; }

void ChangeWithACard(const std::string& book) {
  BookChange change;
  BeginBookChange(change, book);
  const ContactRecord r = Contact("00001", "Lee", "Ann");
  FileWriteRecord(change.out, &r);
  TextWrite(BookChangeAlso(change, "card.vcf", Card, 0), "new card");
  CommitBookChange(change);
}

// A book that is a link changes where it leads and stays a link; a further file of the change
// takes its place with it, and is never newer than the book is old: it goes first.
TEST_F(QvlTest, ABookChangeFollowsTheBooksLinkAndTakesItsFurtherFilesAlong) {
  ASSERT_EQ(mkdir("dotfiles", 0755), 0);
  WriteFile("dotfiles/real.db", "");
  ASSERT_EQ(symlink("dotfiles/real.db", "qvl.db"), 0);
  WriteFile("card.vcf", "old card");
  ChangeWithACard("qvl.db");
  struct stat st {};
  ASSERT_EQ(lstat("qvl.db", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(BookNames("dotfiles/real.db"), std::vector<std::string>{"Lee,Ann#00001"});
  EXPECT_EQ(ReadFile("card.vcf"), "new card");
  EXPECT_FALSE(FileThere("dotfiles/real.$$$"));
  EXPECT_FALSE(FileThere("qvl.$$$"));

  for (int nth = 1;; ++nth) {
    WriteFile("book.db", "");
    WriteFile("card.vcf", "old card");
    const ChildResult r = RunInChild([nth] {
      ClearFileFaults();
      InjectFileFault(nth, EIO);
      ChangeWithACard("book.db");
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    const bool book_new = !ReadFile("book.db").empty(), card_new = ReadFile("card.vcf") == "new card";
    EXPECT_TRUE(card_new || !book_new) << nth;
    EXPECT_FALSE(FileThere("book.$$$") || FileThere("card.vcf.new")) << nth;
    if (r.exit_code == 0) break;
    ASSERT_LT(nth, 60);
  }
}

// A book rewritten to hold the one record named last.
void ChangeTo(const std::string& book, const std::string& last) {
  BookChange change;
  BeginBookChange(change, book);
  const ContactRecord r = Contact("00001", last, "Al");
  FileWriteRecord(change.out, &r);
  CommitBookChange(change);
}

ino_t InodeOf(const std::string& name) {
  struct stat st {};
  return lstat(name.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each commit keeps the book it replaces as its backup, by a second name of the same file: no
// copy. A book that was not there is kept as an empty one; a linked book's backup is beside
// the file the link leads to.
TEST_F(QvlTest, ACommitKeepsTheBookItReplacesAsItsBackup) {
  ChangeTo("qvl.db", "One");
  EXPECT_EQ(ReadFile("qvl.db~"), "");
  const ino_t one = InodeOf("qvl.db");
  ChangeTo("qvl.db", "Two");
  EXPECT_EQ(InodeOf("qvl.db~"), one);
  EXPECT_EQ(BookNames("qvl.db~"), std::vector<std::string>{"One,Al#00001"});
  EXPECT_FALSE(FileThere("qvl.db~$"));
  EXPECT_FALSE(BookBackupRefused());

  ASSERT_EQ(mkdir("dotfiles", 0755), 0);
  WriteFile("dotfiles/real.db", "");
  ASSERT_EQ(symlink("dotfiles/real.db", "linked.db"), 0);
  ChangeTo("linked.db", "Three");
  EXPECT_TRUE(FileThere("dotfiles/real.db~"));
  EXPECT_FALSE(FileThere("linked.db~"));
}

// A commit failed at each of its operations in turn: a new book always has the old one as its
// backup. Where the file system makes no hard links (EPERM at the link), the change goes
// through without a backup, and the one there goes: it would stand for an older change.
TEST_F(QvlTest, EveryCutCommitLeavesANewBookOnlyBesideTheOldOneAsItsBackup) {
  for (const int err : {EIO, EPERM}) {
    bool went_without_backup = false;
    for (int nth = 1;; ++nth) {
      // Written afresh, not through the names a cut commit leaves on one file.
      for (const char* name : {"book.db", "book.db~"}) unlink(name);
      WriteFile("book.db", RecordBytes(Contact("00001", "Old", "Al")));
      WriteFile("book.db~", "older");
      const std::string old = ReadFile("book.db");
      const ChildResult r = RunInChild([nth, err] {
        ClearFileFaults();
        InjectFileFault(nth, err);
        ChangeTo("book.db", "New");
        std::exit(FileOperationCount() < nth ? 0 : BookBackupRefused() ? 3 : 4);
      });
      const std::string at = std::to_string(err) + " at " + std::to_string(nth) + ": " + r.err;
      const bool book_new = ReadFile("book.db") != old;
      if (book_new && !FileThere("book.db~")) {
        EXPECT_EQ(err, EPERM) << at;
        EXPECT_EQ(r.exit_code, 3) << at;
        went_without_backup = true;
      } else if (book_new) {
        EXPECT_EQ(ReadFile("book.db~"), old) << at;
      } else {
        EXPECT_TRUE(ReadFile("book.db~") == "older" || ReadFile("book.db~") == old) << at;
      }
      EXPECT_FALSE(FileThere("book.db~$")) << at;
      EXPECT_FALSE(FileThere("book.$$$")) << at;
      if (r.exit_code == 0) break;
      ASSERT_LT(nth, 60);
    }
    EXPECT_EQ(went_without_backup, err == EPERM);
  }
}

// Undo: the book and its backup change places, once more to redo; where the file system cannot
// exchange two names in one step, by links and renames to the same end.
TEST_F(QvlTest, UndoSwapsTheBookWithItsBackupAndAgainToRedo) {
  for (const bool exchange : {true, false}) {
    ChangeTo("qvl.db", "One");
    ChangeTo("qvl.db", "Two");
    for (const char* now : {"One", "Two"}) {
      const BookBackup b = FindBookBackup("qvl.db");
      ASSERT_EQ(b.found, BackupFound::There);
      UseExchangeByLinksForTest(!exchange);
      UndoBookChange(b);
      UseExchangeByLinksForTest(false);
      EXPECT_EQ(BookNames("qvl.db"), std::vector<std::string>{std::string(now) + ",Al#00001"}) << exchange;
      EXPECT_EQ(BookNames("qvl.db~").size(), 1u);
      EXPECT_FALSE(FileThere("qvl.db~$") || FileThere("qvl.$$$")) << exchange;
    }
  }
  // A commit cut between the backup's renewal and the book's rename leaves the book as its
  // own backup: nothing to undo.
  ASSERT_EQ(unlink("qvl.db~"), 0);
  ASSERT_EQ(link("qvl.db", "qvl.db~"), 0);
  EXPECT_EQ(FindBookBackup("qvl.db").found, BackupFound::TheTargetItself);
  ASSERT_EQ(unlink("qvl.db~"), 0);
  ASSERT_EQ(symlink("qvl.db", "qvl.db~"), 0);
  EXPECT_EQ(FindBookBackup("qvl.db").found, BackupFound::NotAFile);
}

// The undo by links and renames stopped at each of its steps: the book is as it was, or as it
// is to be, or as it was with the backup already naming it and the book to put back under the
// backup's work name, which the next undo finishes instead of undoing again.
TEST_F(QvlTest, AnUndoByLinksCutShortIsFinishedByTheNext) {
  for (int nth = 2;; ++nth) {
    ChangeTo("qvl.db", "One");
    ChangeTo("qvl.db", "Two");
    const ChildResult r = RunInChild([nth] {
      ClearFileFaults();
      UseExchangeByLinksForTest(true);
      InjectFileFault(nth, EIO);
      UndoBookChange(FindBookBackup("qvl.db"));
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    const std::string at = std::to_string(nth) + ": " + r.err;
    const std::vector<std::string> book = BookNames("qvl.db"), backup = BookNames("qvl.db~");
    const BookBackup b = FindBookBackup("qvl.db");
    if (book == std::vector<std::string>{"One,Al#00001"}) {
      EXPECT_EQ(backup, std::vector<std::string>{"Two,Al#00001"}) << at;
      EXPECT_FALSE(FinishCutUndo(b)) << at;
    } else if (b.found == BackupFound::TheTargetItself) {
      EXPECT_TRUE(FinishCutUndo(b)) << at;
      EXPECT_EQ(BookNames("qvl.db"), std::vector<std::string>{"One,Al#00001"}) << at;
      EXPECT_EQ(BookNames("qvl.db~"), std::vector<std::string>{"Two,Al#00001"}) << at;
    } else {
      EXPECT_EQ(backup, std::vector<std::string>{"One,Al#00001"}) << at;
      EXPECT_FALSE(FinishCutUndo(b)) << at;
    }
    EXPECT_FALSE(FileThere("qvl.db~$")) << at;
    if (r.exit_code == 0) break;
    ASSERT_LT(nth, 40);
  }
}

}  // namespace

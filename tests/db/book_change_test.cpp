#include "db/book_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "db/contact_fixture.h"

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

}  // namespace

#include "platform/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/qvl_test.h"

namespace {

class FileReplacementTest : public QvlTest {};

std::string Work(const std::string& name) { return name + ".$$$"; }

void Replace(const std::string& name, const std::string& bytes) {
  DosFile f;
  TextCreateReplacing(f, name, Work);
  TextWrite(f, bytes);
  FileClose(f);
}

mode_t ModeOf(const std::string& name) {
  struct stat st {};
  lstat(name.c_str(), &st);
  return st.st_mode;
}

TEST_F(FileReplacementTest, TheNewFileTakesTheOldOnesPlaceAndPermissionBits) {
  WriteFile("book.db", "old");
  chmod("book.db", 0604);
  Replace("book.db", "new");
  EXPECT_EQ(ReadFile("book.db"), "new");
  EXPECT_EQ(ModeOf("book.db") & 07777, 0604u);
  EXPECT_FALSE(FileThere("book.db.$$$"));
  // A file named like its own work file is not emptied by it.
  WriteFile("x", "old");
  DosFile f;
  TextCreateReplacing(f, "x", [](const std::string& name) { return name; });
  EXPECT_EQ(f.name, "x$");
  TextWrite(f, "new");
  FileClose(f);
  EXPECT_EQ(ReadFile("x"), "new");
}

// Whatever was planted at the work file's name is removed, never written through; a target
// that is a link is replaced where the link leads, and stays a link.
TEST_F(FileReplacementTest, PlantedEntriesAreRemovedAndLinkedTargetsFollowed) {
  ASSERT_EQ(mkdir("outside", 0755), 0);
  for (const char* planted : {"link", "dangling link", "stale file", "fifo"}) {
    WriteFile("outside/victim", "SECRET");
    chmod("outside/victim", 0600);
    WriteFile("book.db", "old");
    const std::string p = planted;
    int made = 0;
    if (p == "link") made = symlink("outside/victim", "book.db.$$$");
    if (p == "dangling link") made = symlink("outside/none", "book.db.$$$");
    if (p == "stale file") WriteFile("book.db.$$$", "half a book");
    if (p == "fifo") made = mkfifo("book.db.$$$", 0644);
    ASSERT_EQ(made, 0) << planted;
    Replace("book.db", "new");
    EXPECT_EQ(ReadFile("book.db"), "new") << planted;
    EXPECT_TRUE(S_ISREG(ModeOf("book.db"))) << planted;
    EXPECT_EQ(ReadFile("outside/victim"), "SECRET") << planted;
    EXPECT_EQ(ModeOf("outside/victim") & 07777, 0600u) << planted;
    EXPECT_FALSE(FileThere("outside/none")) << planted;
    EXPECT_FALSE(FileThere("book.db.$$$")) << planted;
  }
  WriteFile("outside/real.db", "old");
  ASSERT_EQ(symlink("outside/real.db", "linked.db"), 0);
  Replace("linked.db", "new");
  EXPECT_TRUE(S_ISLNK(ModeOf("linked.db")));
  EXPECT_EQ(ReadFile("outside/real.db"), "new");
  EXPECT_FALSE(FileThere("outside/real.db.$$$"));
  EXPECT_FALSE(FileThere("linked.db.$$$"));
}

// Failing at each of its operations in turn, a replacement leaves the old file or the new one
// and never its work file; a rename that fails names both files.
TEST_F(FileReplacementTest, StoppedAtEveryOperationItLeavesOldOrNewAndNoWorkFile) {
  for (int nth = 1;; ++nth) {
    WriteFile("t", "old");
    const ChildResult r = RunInChild([nth] {
      ClearFileFaults();
      InjectFileFault(nth, EIO);
      Replace("t", "new");
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    const std::string now = ReadFile("t");
    EXPECT_TRUE(now == "old" || now == "new") << nth << ": " << now;
    EXPECT_FALSE(FileThere("t.$$$")) << nth;
    if (r.exit_code == 0) break;
    EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << nth << ": " << r.err;
    ASSERT_LT(nth, 50);
  }
  const ChildResult r = RunInChild([] {
    DosFile f;
    TextCreateReplacing(f, "t", Work);
    unlink("t.$$$");
    FileClose(f);
  });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("Runtime error 2 at rename t.$$$ to t", 0), 0u) << r.err;
}

TEST_F(FileReplacementTest, AnAbandonedReplacementLeavesTheFileAsItWas) {
  WriteFile("t", "old");
  DosFile f;
  TextCreateReplacing(f, "t", Work);
  TextWrite(f, "new");
  FileAbandon(f);
  EXPECT_EQ(ReadFile("t"), "old");
  EXPECT_FALSE(FileThere("t.$$$"));
  EXPECT_LT(f.fd, 0);
}

}  // namespace

#include "app/startup.h"

#include <sys/stat.h>

#include <cstdio>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "screen/key_reader.h"
#include "support/qvl_test.h"

namespace {

class StartupTest : public QvlTest {
 protected:
  // Runs the whole program in a child with the given keys.
  ChildResult Run(const std::string& keys) {
    return RunInChild([&] {
      screen->QueueKeys(keys);
      RunQuorvel();
    });
  }
};

const std::string kDefaults =
    "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n";

TEST_F(StartupTest, FreshFolderGetsTheDefaultsAndEndsWithTheBanner) {
  WriteFile("zips.db", "");
  ChildResult r = Run("\x1b");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile("qvl.ini"), kDefaults);
  EXPECT_FALSE(FileThere("qvl.db"));
  EXPECT_FALSE(FileThere("qvl.tmp"));
  // The banner row, then the empty row the line end leaves.
  EXPECT_EQ(r.out, " Quorvel" + std::string(46, ' ') + "Thanks for using Quorvel.\n\n");
  EXPECT_EQ(ExitBanner().size(), 80u);
}

TEST_F(StartupTest, EveryStartBeginsInThePersonalBook) {
  WriteFile("zips.db", "");
  WriteFile("qvl.ini", "QVLFILE=mine.db\r\nCURRENTFILE=qvlbus.db\r\n");
  EXPECT_EQ(Run("\x1b").exit_code, 0);
  EXPECT_EQ(ReadFile("qvl.ini"), "QVLFILE=mine.db\r\nCURRENTFILE=mine.db\r\n");

  WriteFile("qvl.ini", "CURRENTFILE=qvlbus.db\r\n");
  EXPECT_EQ(Run("\x1b").exit_code, 0);
  EXPECT_EQ(IniReadString("currentfile", "qvl.ini"), "");

  // Already in the personal book: the file stays the very same file, not a rewritten copy.
  WriteFile("qvl.ini", kDefaults);
  struct stat before {}, after {};
  stat("qvl.ini", &before);
  EXPECT_EQ(Run("\x1b").exit_code, 0);
  stat("qvl.ini", &after);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile("qvl.ini"), kDefaults);
}

TEST_F(StartupTest, MissingZipDatabaseIsReportedAfterTheSettingsAreMade) {
  ChildResult r = Run("\x1b");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "Error! Cannot find Zip Code database: ZIPS.DB\n\n");
  EXPECT_EQ(ReadFile("qvl.ini"), kDefaults);
}

// zips.db is only read: read-only is how it may well be installed. One that cannot be read
// at all is as good as missing.
TEST_F(StartupTest, ZipDatabaseNeedsOnlyToBeReadable) {
  WriteFile("zips.db", "");
  chmod("zips.db", 0444);
  EXPECT_EQ(Run("\x1b").exit_code, 0);
  chmod("zips.db", 0);
  ChildResult r = Run("\x1b");
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_EQ(r.out, "Error! Cannot find Zip Code database: ZIPS.DB\n\n");
  std::remove("zips.db");
  mkdir("zips.db", 0755);
  EXPECT_EQ(Run("\x1b").exit_code, 255);
}

// A read-only qvl.ini is never rewritten: the start stops naming it, the file as it was.
TEST_F(StartupTest, ReadOnlySettingsStopTheStart) {
  WriteFile("zips.db", "");
  WriteFile("qvl.ini", kDefaults);
  chmod("qvl.ini", 0444);
  ChildResult r = Run("\x1b");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err.rfind("Runtime error 5 at replace qvl.ini (read-only)", 0), 0u) << r.err;
  chmod("qvl.ini", 0644);
  EXPECT_EQ(ReadFile("qvl.ini"), kDefaults);
}

}  // namespace

#include "db/book_state.h"

#include <unistd.h>

#include "support/qvl_test.h"

namespace {

// Every book the settings name, each file once by whatever name it is given, and the book a
// command reads when it is none of them: the books whose record numbers are all held.
TEST_F(QvlTest, FolderBookFilesNameEachFileOnce) {
  EXPECT_EQ(FolderBookFiles("in.db"), std::vector<std::string>{"in.db"});  // no qvl.ini
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nBUSINESSFILE=./qvl.db\r\nMISCFILE=misc.db\r\nCURRENTFILE=qvl.db\r\n");
  WriteFile("qvl.db", "");
  ASSERT_EQ(symlink("misc.db", "misc-link"), 0);
  WriteFile("misc.db", "");
  EXPECT_EQ(FolderBookFiles(), (std::vector<std::string>{"qvl.db", "misc.db"}));
  EXPECT_EQ(FolderBookFiles("misc-link"), (std::vector<std::string>{"qvl.db", "misc.db"}));
  EXPECT_EQ(FolderBookFiles("other.db"), (std::vector<std::string>{"qvl.db", "misc.db", "other.db"}));
}

}  // namespace

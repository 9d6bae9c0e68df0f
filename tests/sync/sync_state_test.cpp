#include "sync/sync_state.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "db/contact_fixture.h"
#include "db/own_files.h"
#include "sync/sync_book.h"

namespace {

SyncOutcome SyncOf(const std::string& book, const std::string& folder) {
  SyncRequest request;
  request.book = book;
  request.folder = folder;
  SyncOutcome outcome;
  EXPECT_TRUE(SyncBook(request, outcome)) << outcome.stopped;
  return outcome;
}

// Removes the card that holds text from folder.
void RemoveCardHolding(const std::string& folder, const std::string& text) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (ReadFile(e.path().string()).find(text) != std::string::npos) std::filesystem::remove(e.path());
}

size_t CardCount(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST_F(QvlTest, EachBookHasAStateFileNoOtherBookHas) {
  const struct {
    const char* book;
    const char* state;
  } cases[] = {
      {"qvl.db", "qvl.syn"},       {"qvlbus.db", "qvlbus.syn"},   {"books/my.book.db", "books/my.book.syn"},
      {"qvl.dat", "qvl.dat.syn"},  {"./plain", "./plain.syn"},    {"odd.syn", "odd.syn.syn"},
      {"notes.txt", "notes.txt.syn"}, {".db", ".db.syn"},
  };
  for (const auto& c : cases) EXPECT_EQ(SyncStateFileName(c.book), c.state) << c.book;
}

// Books whose names share a stem keep a state each: a sync of one leaves the other's alone,
// so a card deleted from one book's folder takes its contact out of that book instead of
// coming back.
TEST_F(QvlTest, BooksWhoseNamesShareAStemKeepAStateEach) {
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvl.dat\r\nNEXTNUMBER=10\r\n");
  ASSERT_EQ(mkdir("home", 0777), 0);
  ASSERT_EQ(mkdir("work", 0777), 0);
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Bob")}));
  WriteFile("qvl.dat", BookBytes({Contact("00003", "Nye", "Cy")}));
  SyncOf("qvl.db", "home");
  SyncOf("qvl.dat", "work");
  EXPECT_TRUE(FileThere("qvl.syn") && FileThere("qvl.dat.syn"));
  RemoveCardHolding("home", "Moss");
  const SyncOutcome o = SyncOf("qvl.db", "home");
  EXPECT_EQ(o.deleted_from_book, 1);
  EXPECT_EQ(o.added_to_folder, 0);
  EXPECT_EQ(BookNames("qvl.db"), std::vector<std::string>{"Lee,Ann#00001"});
  EXPECT_EQ(CardCount("home"), 1u);
  EXPECT_EQ(BookNames("qvl.dat"), std::vector<std::string>{"Nye,Cy#00003"});
}

// A state earlier versions kept under the stem's name is found and moved to the book's own
// name; beside a book that owns that name now, it is that book's.
TEST_F(QvlTest, AStateUnderItsEarlierNameIsFoundAndMoved) {
  WriteFile("qvl.ini", "QVLFILE=people.dat\r\nCURRENTFILE=people.dat\r\nNEXTNUMBER=10\r\n");
  ASSERT_EQ(mkdir("home", 0777), 0);
  WriteFile("people.dat", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Bob")}));
  SyncOf("people.dat", "home");
  ASSERT_EQ(std::rename("people.dat.syn", "people.syn"), 0);
  RemoveCardHolding("home", "Moss");
  EXPECT_EQ(SyncOf("people.dat", "home").deleted_from_book, 1);
  EXPECT_EQ(BookNames("people.dat"), std::vector<std::string>{"Lee,Ann#00001"});
  EXPECT_TRUE(FileThere("people.dat.syn"));
  EXPECT_FALSE(FileThere("people.syn"));

  WriteFile("people.syn", ReadFile("people.dat.syn"));
  std::filesystem::remove("people.dat.syn");
  WriteFile("qvl.ini", "QVLFILE=people.db\r\nBUSINESSFILE=people.dat\r\n");
  EXPECT_EQ(SyncStateToRead("people.dat"), "people.dat.syn");
  EXPECT_EQ(SyncStateToRead("people.db"), "people.syn");
}

// The one pair of names that would still share a state is refused, nothing written.
TEST_F(QvlTest, TwoBooksThatWouldShareAStateAreRefused) {
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nBUSINESSFILE=qvl\r\nNEXTNUMBER=10\r\n");
  ASSERT_EQ(mkdir("home", 0777), 0);
  WriteFile("qvl", BookBytes({Contact("00001", "Lee", "Ann")}));
  SyncRequest request;
  request.book = "qvl";
  request.folder = "home";
  SyncOutcome o;
  EXPECT_FALSE(SyncBook(request, o));
  EXPECT_EQ(o.stopped, "the books qvl.db and qvl would keep one sync state, qvl.syn; give one of them another name");
  EXPECT_EQ(CardCount("home"), 0u);
  EXPECT_FALSE(FileThere("qvl.syn"));
}

}  // namespace

#include "db/own_files.h"

#include <unistd.h>

#include "config/ini_file.h"
#include "db/contact_record.h"
#include "dial/com_ports.h"
#include "support/qvl_test.h"

namespace {

constexpr const char* kBooks = "QVLFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n";

// A book setting naming one of the folder's other files, or another key's book, is bad; the
// message names the key and the file.
TEST_F(QvlTest, BookSettingsNamingTheFoldersOwnFilesAreBad) {
  const struct {
    const char* setting;
    const char* message;  // empty: sound
  } cases[] = {
      {"", ""},
      {"CURRENTFILE=qvlbus.db\r\n", ""},
      {"QVLFILE=zips.db\r\n", "qvl.ini: qvlfile names zips.db, the ZIP code database"},
      {"QVLFILE=qvl.tmp\r\n", "qvl.ini: qvlfile names qvl.tmp, the settings' work file"},
      {"MISCFILE=./qvl.ini\r\n", "qvl.ini: miscfile names ./qvl.ini, the settings file"},
      {"BUSINESSFILE=qvl.lck\r\n", "qvl.ini: businessfile names qvl.lck, the lock file"},
      {"BUSINESSFILE=~CTRTMP.$$$\r\n", "qvl.ini: businessfile names ~CTRTMP.$$$, the record list's work file"},
      {"MISCFILE=~CTRCUS.$T$\r\n", "qvl.ini: miscfile names ~CTRCUS.$T$, the deletion's work file"},
      {"MISCFILE=qvlbus.$$$\r\n", "qvl.ini: miscfile names qvlbus.$$$, an insertion's work file"},
      {"BUSINESSFILE=qvl.db~cards\r\n", "qvl.ini: businessfile names qvl.db~cards, the cards a sync removed, kept for undo"},
      {"BUSINESSFILE=qvl.db\r\n", "qvl.ini: businessfile names qvl.db, the book qvlfile names"},
      {"CURRENTFILE=zips.db\r\n", "qvl.ini: currentfile names zips.db, the ZIP code database"},
      {"MISCFILE=qvlbus.crd\r\n", "qvl.ini: miscfile names qvlbus.crd, a book's cards"},
      {"MISCFILE=qvl.crd$\r\n", "qvl.ini: miscfile names qvl.crd$, a cards file's work file"},
      // A sync state left by a book no longer named is no book either.
      {"QVLFILE=qvl.syn\r\n", "qvl.ini: qvlfile names qvl.syn, a sync state's name"},
      {"MISCFILE=qvlbus.syn\r\n", "qvl.ini: miscfile names qvlbus.syn, a sync state's name"},
  };
  for (const auto& c : cases) {
    // The case's line comes first, so it is the one read.
    WriteFile("qvl.ini", std::string(c.setting) + kBooks);
    EXPECT_EQ(BadBookSetting(), c.message) << c.setting;
  }
  // The same file by another name, through a link.
  WriteFile("qvl.ini", std::string("MISCFILE=zip-link\r\n") + kBooks);
  WriteFile("zips.db", "");
  ASSERT_EQ(symlink("zips.db", "zip-link"), 0);
  EXPECT_EQ(BadBookSetting(), "qvl.ini: miscfile names zip-link, the ZIP code database");
}

// The cards beside a book follow the sync state's name, and are never the book itself.
TEST(OwnFilesTest, CardsLieBesideTheirBookUnderItsStem) {
  EXPECT_EQ(CardsFileName("qvl.db"), "qvl.crd");
  EXPECT_EQ(CardsFileName("books/my.book.db"), "books/my.book.crd");
  EXPECT_EQ(CardsFileName("plain"), "plain.crd");
  EXPECT_EQ(CardsFileName("odd.crd"), "odd.crd.crd");
}

// A COM path naming one of the folder's files stops the dial before a byte is written.
TEST_F(QvlTest, AComPathNamingAnOwnFileStopsTheDial) {
  for (const char* path : {"qvl.db", "qvl.ini", "zips.db"}) {
    WriteFile("qvl.ini", std::string(kBooks) + "COM2=" + path + "\r\n");
    if (std::string(path) != "qvl.ini") WriteFile(path, "kept");
    const std::string before = ReadFile(path);
    const ChildResult r = RunInChild([] {
      GuardComDevicePaths([](const std::string& p) { return OwnFileAt(p, "qvl.db").what; });
      SerialDevice device;
      OpenComDevice(device, 2);
    });
    EXPECT_EQ(r.exit_code, 5) << path;
    EXPECT_EQ(r.err.rfind(std::string("Runtime error 5 at open ") + path, 0), 0u) << r.err;
    EXPECT_EQ(ReadFile(path), before) << path;
  }
}

}  // namespace

/*
 * Checks reading and rewriting of KEY=value settings files, mostly by comparing the whole file
 * byte for byte after a write. Reads never fail loudly: a missing file, key or unusable number
 * comes back as an empty string or -1. Writes build a work file, qvl.tmp, and rename it over the
 * old one, and a write that cannot be done ends the program. Tests of such writes therefore run
 * them in a child process and look at its exit code, its error text and the file left behind.
 */
#include "config/ini_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

class IniFileTest : public QvlTest {};

// Reading must not create the file; the first write does, with the key in capitals and a CR LF
// line end. The work file must be gone afterwards.
TEST_F(IniFileTest, MissingFileReadsAsMissingAndIsNotCreated) {
  EXPECT_EQ(IniReadString("qvlfile", "qvl.ini"), "");
  EXPECT_EQ(IniReadInteger("comport", "qvl.ini"), -1);
  EXPECT_FALSE(FileThere("qvl.ini"));
  IniWriteInteger("comport", 2, "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "COMPORT=2\r\n");
  EXPECT_FALSE(FileThere("qvl.tmp"));
}

// A key that no line holds is added at the end, so the order of the calls is the order of the
// lines.
TEST_F(IniFileTest, DefaultsWrittenInOrder) {
  IniWriteString("qvlfile", "qvl.db", "qvl.ini");
  IniWriteString("currentfile", "qvl.db", "qvl.ini");
  IniWriteString("businessfile", "qvlbus.db", "qvl.ini");
  IniWriteString("miscfile", "qvlmisc.db", "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"),
            "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n");
}

// Case is ignored but blanks count: the key of "comport = 2" is "comport" with a blank after it,
// which is a different key. The write to comport therefore leaves that line alone.
TEST_F(IniFileTest, KeysMatchWithoutCaseAndWithoutTrimming) {
  WriteFile("qvl.ini", "[modem]\r\nComport=3\r\ncomport = 2\r\nx=1\r\n");
  EXPECT_EQ(IniReadInteger("comport", "qvl.ini"), 3);
  IniWriteInteger("comport", 4, "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "[modem]\r\nCOMPORT=4\r\ncomport = 2\r\nx=1\r\n");

  // With only the blank-padded line there, the read finds nothing and the write adds a line of its
  // own.
  WriteFile("qvl.ini", "comport = 2\r\n");
  EXPECT_EQ(IniReadInteger("comport", "qvl.ini"), -1);
  IniWriteInteger("comport", 1, "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "comport = 2\r\nCOMPORT=1\r\n");
}

// A line with an equals sign is split there, so "url:http" is one key. Only a line without one is
// split at its colon, and only for string reads. Integer reads and writes pass over it, so the
// write adds a new line, yet the next string read still finds the colon line first.
TEST_F(IniFileTest, ColonFormOnlyForStringReadsOnLinesWithoutEquals) {
  WriteFile("qvl.ini", "baseaddress:$02F8\r\nurl:http=x\r\n");
  EXPECT_EQ(IniReadString("baseaddress", "qvl.ini"), "$02F8");
  EXPECT_EQ(IniReadString("url:http", "qvl.ini"), "x");
  EXPECT_EQ(IniReadInteger("baseaddress", "qvl.ini"), -1);
  IniWriteString("baseaddress", "$03F8", "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "baseaddress:$02F8\r\nurl:http=x\r\nBASEADDRESS=$03F8\r\n");
  EXPECT_EQ(IniReadString("baseaddress", "qvl.ini"), "$02F8");
}

TEST_F(IniFileTest, FirstLineWinsAndEveryMatchIsReplaced) {
  WriteFile("qvl.ini", "A=1\r\nB=2\r\na=3\r\n");
  EXPECT_EQ(IniReadString("a", "qvl.ini"), "1");
  // The value holds an equals sign and a colon itself. It reads back whole because the line is
  // split at its first equals sign only.
  IniWriteString("a", "x=y:z", "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "A=x=y:z\r\nB=2\r\nA=x=y:z\r\n");
  EXPECT_EQ(IniReadString("A", "qvl.ini"), "x=y:z");
}

// Several keys at once read and write as the one-key calls would, in one pass over the file.
TEST_F(IniFileTest, SeveralKeysInOnePass) {
  const std::string stored = "A=1\r\nbase:$02F8\r\nB=2\r\na=3\r\nlast\r\n";
  WriteFile("qvl.ini", stored);
  // The list has a repeated key, one in capitals that stands on a colon line, and one that no line
  // holds. Each must get its own answer, in the order asked.
  const std::vector<std::string> keys = {"a", "BASE", "none", "b", "a"};
  std::vector<std::string> one_by_one;
  for (const std::string& key : keys) one_by_one.push_back(IniReadString(key, "qvl.ini"));
  ClearFileFaults();
  // This count is the measure for the call on several keys. The counter is cleared before each of
  // the two reads so that they can be compared.
  IniReadString("none", "qvl.ini");  // read to the end, as a key no line holds must be
  const int64_t one_read = FileOperationCount();
  ClearFileFaults();
  EXPECT_EQ(IniReadStrings(keys, "qvl.ini"), one_by_one);
  EXPECT_EQ(FileOperationCount(), one_read);
  EXPECT_EQ(IniReadStrings(keys, "missing.ini"), std::vector<std::string>(keys.size()));

  const IniSetting settings[] = {{"b", "20"}, {"new", "x"}, {"a", "10"}, {"base", "$03F8"}};
  // An empty string stands for no file at all. With the stored file both ways must replace A, B
  // and a where they stand, keep the colon line, and then add NEW and BASE in the order given.
  for (const char* before : {"", "A=1\r\nbase:$02F8\r\nB=2\r\na=3\r\nlast\r\n"}) {
    std::remove("qvl.ini");
    if (*before != '\0') WriteFile("qvl.ini", before);
    for (const IniSetting& setting : settings) IniWriteString(setting.key, setting.value, "qvl.ini");
    const std::string sequential = ReadFile("qvl.ini");
    std::remove("qvl.ini");
    if (*before != '\0') WriteFile("qvl.ini", before);
    IniWriteStrings(settings, "qvl.ini");
    EXPECT_EQ(ReadFile("qvl.ini"), sequential) << before;
  }
}

// Blanks are allowed before a number but not after it or after its sign. A dollar sign starts
// hexadecimal in either case, and a minus may precede it: -$10 is -16. Whatever does not fit 32
// bits gives -1 instead of wrapping, so 2147483648 is refused while -2147483648 is still good.
TEST_F(IniFileTest, IntegerConversion) {
  struct Case {
    const char* value;
    int32_t expected;
  } cases[] = {
      {"12", 12},        {" 12", 12},         {"12 ", -1},         {"", -1},
      {"   ", -1},       {"-7", -7},          {"+5", 5},           {"$1F", 31},
      {"$ff", 255},      {"-$10", -16},       {"$", -1},           {"1x", -1},
      {"2147483647", 2147483647},             {"2147483648", -1},  {"-2147483648", INT32_MIN},
      {"99999999999999999999", -1},           {"0", 0},            {"- 1", -1},
  };
  for (const Case& c : cases) {
    WriteFile("qvl.ini", std::string("NEXTNUMBER=") + c.value + "\r\n");
    EXPECT_EQ(IniReadInteger("nextnumber", "qvl.ini"), c.expected) << '"' << c.value << '"';
  }
  WriteFile("qvl.ini", "NEXTNUMBER=\r\n");
  EXPECT_EQ(IniReadString("nextnumber", "qvl.ini"), "");
}

TEST_F(IniFileTest, HandEditedFilesAreReadSafely) {
  // The line is 300 characters long. Below, the ^Z and the E after it are in separate literals,
  // since E is a hexadecimal digit and would be taken into the escape.
  const std::string long_line = "K=" + std::string(298, 'v');
  // Bare LF and bare CR line ends, a binary line, a ^Z with junk after it, no final line end.
  WriteFile("qvl.ini", "A=1\nB=2\rC=\x01\xff\x80\r\n" + long_line + "\r\nD=4\x1a" "E=5\r\n");
  EXPECT_EQ(IniReadString("a", "qvl.ini"), "1");
  EXPECT_EQ(IniReadString("b", "qvl.ini"), "2");
  EXPECT_EQ(IniReadString("c", "qvl.ini"), "\x01\xff\x80");
  // A line is read up to 255 characters: two for "K=" and 253 of the value.
  EXPECT_EQ(IniReadString("k", "qvl.ini"), std::string(253, 'v'));
  EXPECT_EQ(IniReadString("d", "qvl.ini"), "4");
  EXPECT_EQ(IniReadString("e", "qvl.ini"), "");

  // A write passes on what a read sees. All line ends become CR LF, the long line stays cut, and
  // the ^Z with everything after it is dropped.
  IniWriteString("f", "6", "qvl.ini");
  EXPECT_EQ(ReadFile("qvl.ini"), "A=1\r\nB=2\r\nC=\x01\xff\x80\r\nK=" + std::string(253, 'v') +
                                     "\r\nD=4\r\nF=6\r\n");

  WriteFile("qvl.ini", "LAST=no line end");
  EXPECT_EQ(IniReadString("last", "qvl.ini"), "no line end");
}

// The rewritten file is a new one under the old name, so the bits have to be carried over from the
// old file.
TEST_F(IniFileTest, RewriteKeepsPermissionBits) {
  WriteFile("qvl.ini", "A=1\r\n");
  chmod("qvl.ini", 0640);
  IniWriteString("a", "2", "qvl.ini");
  struct stat st {};
  stat("qvl.ini", &st);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Every failing step of a rewrite stops the program and leaves the old file as it was.
TEST_F(IniFileTest, FailedRewriteStopsAndKeepsTheOldFile) {
  const std::string before = "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\n";
  const std::string after = "QVLFILE=qvl.db\r\nCURRENTFILE=qvlbus.db\r\n";
  WriteFile("qvl.ini", before);
  int failures = 0;
  // Each round makes a later file operation fail. The loop ends at the first round whose write
  // succeeds, because by then nth lies beyond the last operation.
  for (int nth = 1;; ++nth) {
    ChildResult r = RunInChild([&] {
      InjectFileFault(nth, ENOSPC);
      IniWriteString("currentfile", "qvlbus.db", "qvl.ini");
    });
    if (r.exit_code == 0) break;
    ++failures;
    EXPECT_EQ(r.err.rfind("Runtime error ", 0), 0u) << r.err;
    // Up to the rename the old file stands; a failure after it (flushing the directory) has
    // the complete new one. Never anything between.
    const std::string now = ReadFile("qvl.ini");
    EXPECT_TRUE(now == before || now == after) << "failure at operation " << nth << ": " << now;
    // A failure after the rename leaves the new contents, so the old ones are put back before the
    // next round.
    WriteFile("qvl.ini", before);
    // Stops the loop should the write never succeed.
    ASSERT_LT(nth, 100);
  }
  // Guards against a loop that ends at once because no fault took effect.
  EXPECT_GT(failures, 5);
  // The successful round left the loop before the file was put back, so its new value must be
  // there.
  EXPECT_EQ(IniReadString("currentfile", "qvl.ini"), "qvlbus.db");
}

// The directory holds the work file's name, so the write fails before it touches qvl.ini. Looking
// for the message with rfind at position 0 tests that the error text starts with it.
TEST_F(IniFileTest, DirectoryInTheWayOfTheWorkFile) {
  WriteFile("qvl.ini", "A=1\r\n");
  mkdir("qvl.tmp", 0755);
  ChildResult r = RunInChild([] { IniWriteString("a", "2", "qvl.ini"); });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err.rfind("Runtime error 5 at create qvl.tmp", 0), 0u) << r.err;
  EXPECT_EQ(ReadFile("qvl.ini"), "A=1\r\n");
}

// Read-only reads as absent, and a write stops naming it, for root as for anyone.
TEST_F(IniFileTest, ReadOnlyFileIsNeverReplaced) {
  WriteFile("qvl.ini", "A=1\r\n");
  chmod("qvl.ini", 0444);
  // FileExists says no to a file that is there but read-only, which is why the read below comes
  // back empty.
  EXPECT_FALSE(FileExists("qvl.ini"));
  EXPECT_EQ(IniReadString("a", "qvl.ini"), "");
  ChildResult r = RunInChild([] { IniWriteInteger("a", 2, "qvl.ini"); });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err.rfind("Runtime error 5 at replace qvl.ini (read-only)", 0), 0u) << r.err;
  EXPECT_FALSE(FileThere("qvl.tmp"));
  chmod("qvl.ini", 0644);
  EXPECT_EQ(ReadFile("qvl.ini"), "A=1\r\n");
}

// A directory under the settings file's own name reads as absent too, but a write has to stop with
// error 5 and not take it for a missing file.
TEST_F(IniFileTest, UnopenableFileIsNeverEmptied) {
  mkdir("qvl.ini", 0755);
  EXPECT_FALSE(FileExists("qvl.ini"));
  EXPECT_EQ(IniReadString("a", "qvl.ini"), "");
  ChildResult r = RunInChild([] { IniWriteString("a", "2", "qvl.ini"); });
  EXPECT_EQ(r.exit_code, 5);
}

}  // namespace

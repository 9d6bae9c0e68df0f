/*
 * Checks how init makes a folder ready: it copies the installed ZIP database and writes the first
 * settings, keeping files that are already there. The fixture puts a small database in inst, and
 * Init runs InitFolder with it on a folder given by name. The tests compare exit code, message and
 * the files on disk, also when the target is unfit, the source is damaged or a file operation
 * fails. The last test goes through RunCommandLine in a child to see the exit codes and both
 * output streams.
 */
#include "app/init_command.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/command_line.h"
#include "app/startup.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

namespace fs = std::filesystem;

// A small sound zips.db stands in for the installed one.
std::string ZipEntries(std::initializer_list<std::tuple<int32_t, const char*, const char*>> rows) {
  // Entries are joined in the order given, without sorting or checking, so the same helper can
  // build the damaged databases too.
  std::string bytes;
  for (const auto& [zip, city, state] : rows) {
    const ZipEntryBytes entry = EncodeZipEntry(zip, city, state);
    bytes.append(entry.begin(), entry.end());
  }
  return bytes;
}

// The ZIP codes rise from entry to entry, as the check of the database demands.
const std::string kSoundZips =
    ZipEntries({{501, "HOLTSVILLE", "NY"}, {32241, "JACKSONVILLE", "FL"}, {99950, "KETCHIKAN", "AK"}});

class InitCommandTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    // The source lies in a folder of its own, so the current folder, itself a target in some
    // tests, starts without a zips.db.
    fs::create_directory("inst");
    WriteFile("inst/zips.db", kSoundZips);
  }
  InitResult Init(const std::string& folder) { return InitFolder(folder, "inst/zips.db"); }
};

TEST_F(InitCommandTest, MakesTheFolderWithTheZipDatabaseAndTheSettingsStartUpWrites) {
  InitResult r = Init("book");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.message, "made zips.db and qvl.ini in book; start with: cd book && qvl");
  EXPECT_EQ(ReadFile("book/zips.db"), kSoundZips);
  EXPECT_EQ(fs::directory_entry("book").is_directory(), true);
  // Counts the entries of the folder: the two files and no work file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator("book"), fs::directory_iterator()), 2);

  // The program's own first start in an empty folder writes the same settings.
  fs::create_directory("first");
  WriteFile("first/zips.db", "");
  // The child changes its own current folder, so the paths below still start from the test's. The
  // one queued key, Escape, ends the program.
  ChildResult start = RunInChild([&] {
    fs::current_path("first");
    screen->QueueKeys("\x1b");
    RunQuorvel();
  });
  ASSERT_EQ(start.exit_code, 0) << start.err;
  EXPECT_EQ(ReadFile("book/qvl.ini"), ReadFile("first/qvl.ini"));

  // The way to start is said as it is typed.
  EXPECT_EQ(Init("it's mine").message,
            "made zips.db and qvl.ini in it's mine; start with: cd 'it'\\''s mine' && qvl");
  // This name needs no quotes, but cd would take its leading dash for an option, hence the ./ in
  // front.
  EXPECT_EQ(Init("-dash").message, "made zips.db and qvl.ini in -dash; start with: cd ./-dash && qvl");
}

TEST_F(InitCommandTest, KeepsWhatIsThereAndSaysSo) {
  struct Case {
    bool zips_there, ini_there;
    const char* said;
  } cases[] = {
      {true, true, "kept zips.db and qvl.ini here; start with: qvl"},
      {true, false, "made qvl.ini, kept zips.db here; start with: qvl"},
      {false, true, "made zips.db, kept qvl.ini here; start with: qvl"},
  };
  for (const Case& c : cases) {
    // All cases share the current folder, so the files of the round before must go or they would
    // count as kept.
    fs::remove("zips.db");
    fs::remove("qvl.ini");
    if (c.zips_there) WriteFile("zips.db", "mine");
    if (c.ini_there) WriteFile("qvl.ini", "QVLFILE=mine.db\r\n");
    InitResult r = Init(".");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.message, c.said);
    EXPECT_EQ(ReadFile("zips.db"), c.zips_there ? "mine" : kSoundZips);
    // 17 characters hold the whole kept line, 15 and its line end. The default line is one
    // shorter, so the C of the next setting shows too.
    EXPECT_EQ(ReadFile("qvl.ini").substr(0, 17), c.ini_there ? "QVLFILE=mine.db\r\n" : "QVLFILE=qvl.db\r\nC");
  }
  // A second init of its own folder changes nothing.
  InitResult first = Init("again");
  const std::string ini = ReadFile("again/qvl.ini");
  EXPECT_EQ(Init("again").message, "kept zips.db and qvl.ini in again; start with: cd again && qvl");
  EXPECT_EQ(ReadFile("again/qvl.ini"), ini);
  EXPECT_EQ(first.exit_code, 0);
}

TEST_F(InitCommandTest, RefusesWhatIsNoFolderAndMakesNothing) {
  WriteFile("plain", "text");
  // A folder takes the name of the settings file here, and below a link to nothing takes that of
  // the database: the name is in use though no file can be opened through it.
  fs::create_directories("ready/qvl.ini");
  fs::create_directory("linked");
  fs::create_symlink("nowhere", "linked/zips.db");
  struct Case {
    const char* folder;
    const char* said;
  } cases[] = {
      {"plain", "qvl: plain: not a folder"},
      {"plain/sub", "qvl: plain/sub: Not a directory"},
      {"no/such", "qvl: no/such: No such file or directory"},
      {"ready", "qvl: ready/qvl.ini: a folder, not a file"},
      {"linked", "qvl: linked/zips.db: not a file"},
  };
  for (const Case& c : cases) {
    InitResult r = Init(c.folder);
    EXPECT_EQ(r.exit_code, 1) << c.folder;
    EXPECT_EQ(r.message, c.said);
  }
  EXPECT_EQ(ReadFile("plain"), "text");
  EXPECT_FALSE(FileThere("no"));
  // One name is blocked in each of these two folders, and the other file must not appear either:
  // both names have to be looked at before anything is written.
  EXPECT_FALSE(FileThere("ready/zips.db"));
  EXPECT_FALSE(FileThere("linked/qvl.ini"));
}

TEST_F(InitCommandTest, NeverCopiesAMissingOrDamagedZipDatabase) {
  // 501 after 32241 goes down, so entry 2 is the one reported. The next two spoil a single field
  // each: a state in small letters and a ZIP code of 0.
  std::string unordered = ZipEntries({{32241, "JACKSONVILLE", "FL"}, {501, "HOLTSVILLE", "NY"}});
  std::string no_state = ZipEntries({{501, "HOLTSVILLE", "ny"}});
  std::string no_zip = ZipEntries({{0, "NOWHERE", "NY"}});
  struct Case {
    const char* name;
    std::string bytes;
    std::string said;
  } cases[] = {
      {"missing", "", "the installed ZIP code database is missing (qvl init needs qvl installed with it)"},
      {"empty", "", "the installed ZIP code database is damaged (0 bytes, not a whole number of entries)"},
      {"cut", kSoundZips.substr(0, 40), "the installed ZIP code database is damaged (40 bytes, not a whole number of entries)"},
      {"unordered", unordered, "the installed ZIP code database is damaged (entry 2 is out of ZIP order)"},
      {"no_state", no_state, "the installed ZIP code database is damaged (entry 1 holds no state)"},
      {"no_zip", no_zip, "the installed ZIP code database is damaged (entry 1 holds no ZIP code)"},
      {"huge", std::string(static_cast<size_t>(kZipDatabaseMaxBytes) + kZipEntrySize, '\0'),
       "the installed ZIP code database is damaged (too large)"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("inst/") + c.name;
    // The rows missing and empty both hold no bytes; they differ only in whether the file is made.
    if (std::string(c.name) != "missing") WriteFile(source, c.bytes);
    InitResult r = InitFolder("book", source);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.message, "qvl: " + source + ": " + c.said);
    // The source is checked before the target is made, so a bad one leaves no folder behind.
    EXPECT_FALSE(FileThere("book")) << c.name;
  }
  // The folder's own zips.db is kept, so the installed one is not even needed.
  fs::create_directory("ready");
  WriteFile("ready/zips.db", "mine");
  EXPECT_EQ(InitFolder("ready", "inst/missing").exit_code, 0);
}

TEST_F(InitCommandTest, ShippedZipDatabaseIsSound) {
  std::string fault;
  const std::string shipped = ReadFile(std::string(QVL_SOURCE_DIR) + "/data/zips.db");
  ASSERT_FALSE(shipped.empty());
  EXPECT_TRUE(CheckZipDatabase({shipped.begin(), shipped.end()}, fault)) << fault;
}

// Every file operation of init fails in turn: each failure is reported and leaves no folder,
// no file and no work file behind.
TEST_F(InitCommandTest, AFailureAtAnyStepLeavesNothingHalfMade) {
  // The loop has no end of its own: once nth is greater than the number of file operations init
  // performs, the fault is never reached, init succeeds and the loop breaks.
  for (int nth = 1;; ++nth) {
    ClearFileFaults();
    InjectFileFault(nth, ENOSPC);
    InitResult r = Init("book");
    const bool failed = r.exit_code != 0;
    // Cleared before the checks, since after a success the fault is still waiting to strike.
    ClearFileFaults();
    if (!failed) {
      EXPECT_GT(nth, 6);  // at least: look, look, read, make the folder, two writes
      EXPECT_EQ(ReadFile("book/zips.db"), kSoundZips);
      break;
    }
    // The search starts at 4 to pass the colon of "qvl: " at 3, and so finds the one after the
    // path, whichever file it names.
    EXPECT_EQ(r.message.substr(r.message.find(": ", 4)), ": No space left on device") << nth;
    EXPECT_FALSE(FileThere("book")) << "after failing operation " << nth;
    // Stops the test if init goes on failing however late the fault is set.
    ASSERT_LT(nth, 100);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator("book"), fs::directory_iterator()), 2);
}

TEST_F(InitCommandTest, CommandLine) {
  // Runs init with the given words in a child, whose exit code is what RunCommandLine returns. The
  // words are taken by value, because argv needs pointers to text that may be written to.
  const auto run = [&](std::vector<std::string> args) {
    return RunInChild([&] {
      std::vector<char*> argv = {const_cast<char*>("qvl"), const_cast<char*>("init")};
      for (std::string& arg : args) argv.push_back(arg.data());
      std::exit(RunCommandLine(static_cast<int>(argv.size()), argv.data()));
    });
  };
  // Too many folders, an unknown option, an empty name and another command's option are all errors
  // of usage: exit code 2 and nothing on standard output.
  for (const auto& args : std::vector<std::vector<std::string>>{{"a", "b"}, {"-q"}, {""}, {"--book", "misc"}}) {
    ChildResult r = run(args);
    EXPECT_EQ(r.exit_code, 2) << args[0];
    EXPECT_NE(r.err.find("\nTry 'qvl --help'.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  ChildResult help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out, "usage: qvl [-C FOLDER] init [FOLDER]\nmake a folder ready for qvl: a zips.db and a qvl.ini.\n");

  // The tests are no installed program: the database is looked for beside them.
  ChildResult r = run({"--", "-dash"});
  EXPECT_EQ(r.exit_code, 1);
  const std::string expected = (fs::path(QVL_BINARY_DIR) / "share/qvl/zips.db").lexically_normal();
  // Cuts the message before its reason, leaving the program's name and the path that was tried.
  EXPECT_EQ(r.err.substr(0, r.err.find(": the")), "qvl: " + expected);
  EXPECT_FALSE(FileThere("-dash"));
}

}  // namespace

#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/file_replacement.h"
#include "support/qvl_test.h"

namespace {

class DosFileTest : public QvlTest {};

TEST_F(DosFileTest, RecordsRoundTripAndPartialRecordsAreNotCounted) {
  DosFile f;
  FileCreate(f, "r.dat", 4);
  FileWriteRecord(f, "abcd");
  FileWriteRecord(f, "efgh");
  FileClose(f);
  WriteFile("r.dat", ReadFile("r.dat") + "xy");
  FileOpenRead(f, "r.dat", 4);
  EXPECT_EQ(FileSizeRecords(f), 2);
  char rec[5] = {};
  FileSeekRecord(f, 1);
  FileReadRecord(f, rec);
  EXPECT_STREQ(rec, "efgh");
  EXPECT_TRUE(FileEof(f));
  FileClose(f);
}

TEST_F(DosFileTest, ReadingPastTheEndStopsWithReadError) {
  WriteFile("r.dat", "ab");
  ChildResult r = RunInChild([] {
    DosFile f;
    FileOpenRead(f, "r.dat", 4);
    char rec[4];
    FileReadRecord(f, rec);
  });
  EXPECT_EQ(r.exit_code, 100);
}

TEST_F(DosFileTest, LargeFilesStreamThroughTheBuffer) {
  DosFile f;
  FileCreate(f, "big.dat", 670);
  std::string rec(670, '\0');
  for (int i = 0; i < 500; ++i) {
    rec[0] = static_cast<char>(i);
    FileWriteRecord(f, rec.data());
  }
  FileClose(f);
  FileOpenRead(f, "big.dat", 670);
  int n = 0;
  while (!FileEof(f)) {
    FileReadRecord(f, rec.data());
    ASSERT_EQ(static_cast<uint8_t>(rec[0]), static_cast<uint8_t>(n));
    ++n;
  }
  FileClose(f);
  EXPECT_EQ(n, 500);
}

TEST_F(DosFileTest, ErrnoMapsToDosErrorsPerOperation) {
  struct Case {
    int err;
    int nth;  // which operation of the sequence below fails
    int exit_code;
  } cases[] = {
      {ENOENT, 1, 3},  {EACCES, 1, 5},   {EMFILE, 1, 4},   {ENOTDIR, 1, 3},
      {EROFS, 1, 150}, {EIO, 1, 5},      {ENOSPC, 2, 101}, {EIO, 2, 101},
      {EROFS, 2, 150}, {EDQUOT, 3, 101}, {EINVAL, 3, 101},
  };
  for (const Case& c : cases) {
    ChildResult r = RunInChild([&] {
      InjectFileFault(c.nth, c.err);
      DosFile f;
      FileCreate(f, "w.dat", 1);  // op 1: open
      FileWriteRecord(f, "x");
      FileFlush(f);               // op 2: write, op 3: fsync
      FileClose(f);
    });
    EXPECT_EQ(r.exit_code, c.exit_code) << "errno " << c.err << " at " << c.nth << ": " << r.err;
  }
  ChildResult r = RunInChild([] {
    DosFile f;
    FileClose(f);
  });
  EXPECT_EQ(r.exit_code, 103);
}

// The opens that make their own presence test agree with it: open with the file's bytes where
// it says yes, nothing open where it says no.
void ExpectPresence(const char* name, bool read_write, bool readable) {
  EXPECT_EQ(FileOpensReadWrite(name), read_write) << name;
  EXPECT_EQ(FileReadable(name), readable) << name;
  DosFile typed, text;
  EXPECT_EQ(FileOpenReadable(typed, name, 1), readable) << name;
  EXPECT_EQ(typed.fd >= 0, readable) << name;
  if (readable) {
    EXPECT_EQ(FileSizeRecords(typed), 3) << name;
    FileClose(typed);
  }
  EXPECT_EQ(TextOpenReadWritable(text, name), read_write) << name;
  EXPECT_EQ(text.fd >= 0, read_write) << name;
  if (read_write) {
    EXPECT_EQ(TextReadLine(text), "abc") << name;
    FileClose(text);
  }
}

TEST_F(DosFileTest, PresenceTests) {
  ExpectPresence("none", false, false);
  EXPECT_FALSE(FileNameTaken("none"));
  mkdir("d", 0755);
  ExpectPresence("d", false, false);
  EXPECT_TRUE(FileNameTaken("d"));
  WriteFile("f", "abc");
  ExpectPresence("f", true, true);
  // Permission bits decide, also for root, whom the kernel would let through.
  chmod("f", 0444);
  ExpectPresence("f", false, true);
  chmod("f", 0);
  ExpectPresence("f", false, false);
  // A FIFO planted as a book is no book, and asking does not wait for a writer.
  ASSERT_EQ(mkfifo("p", 0644), 0);
  EXPECT_FALSE(FileReadable("p"));
  DosFile fifo;
  EXPECT_FALSE(FileOpenReadable(fifo, "p", 1));
}

// Neither replacing nor creating anew may write over a read-only file, whoever runs the
// program; the stop names the file, and nothing of it changes.
TEST_F(DosFileTest, FilesAreSame) {
  WriteFile("book.db", "x");
  WriteFile("other.db", "x");
  ASSERT_EQ(link("book.db", "hard.db"), 0);
  ASSERT_EQ(symlink("book.db", "soft.db"), 0);
  EXPECT_TRUE(FilesAreSame("book.db", "./book.db"));
  EXPECT_TRUE(FilesAreSame("hard.db", "book.db"));
  EXPECT_TRUE(FilesAreSame("soft.db", dir + "/book.db"));
  EXPECT_FALSE(FilesAreSame("other.db", "book.db"));
  EXPECT_FALSE(FilesAreSame("missing.db", "book.db"));
  EXPECT_FALSE(FilesAreSame("missing.db", "missing.db"));
}

TEST_F(DosFileTest, ReadOnlyFilesAreNeverReplacedOrEmptied) {
  const struct {
    const char* what;
    std::function<void()> run;
    const char* stop;
  } cases[] = {
      {"replace",
       [] {
         DosFile out;
         TextCreateReplacing(out, "f", [](const std::string& name) { return name + ".$$$"; });
         TextWrite(out, "new");
         FileClose(out);
       },
       "Runtime error 5 at replace f (read-only)"},
      {"create", [] { DosFile out; FileCreate(out, "f", 1); }, "Runtime error 5 at create f"},
      {"check", [] { FileCheckReplaceable("f"); }, "Runtime error 5 at replace f (read-only)"},
  };
  for (const auto& c : cases) {
    for (mode_t mode : {0444, 0400, 0}) {
      WriteFile("f", "old");
      chmod("f", mode);
      ChildResult r = RunInChild(c.run);
      EXPECT_EQ(r.exit_code, 5) << c.what << " " << mode;
      EXPECT_EQ(r.err.rfind(c.stop, 0), 0u) << c.what << ": " << r.err;
      chmod("f", 0644);
      EXPECT_EQ(ReadFile("f"), "old") << c.what << " " << mode;
    }
  }
  std::string reason;
  DosFile out;
  chmod("f", 0444);
  EXPECT_FALSE(FileTryCreateOutput(out, "f", reason));
  EXPECT_EQ(reason, std::strerror(EACCES));
  chmod("f", 0644);
  EXPECT_EQ(ReadFile("f"), "old");
  // Missing and writable targets pass.
  FileCheckReplaceable("none");
  FileCheckReplaceable("f");
}

// A name for a descriptor of the process is written through it, where it stands: a file
// opened for appending keeps its lines and its inode, and a link to the name (a user's own
// shortcut to /dev/stdout) is one too. Other names of files are replaced; a descriptor that
// cannot be written is refused.
TEST_F(DosFileTest, OutputsNamedByADescriptorAreWrittenThroughIt) {
  WriteFile("log", "old line\n");
  struct stat before {};
  ASSERT_EQ(stat("log", &before), 0);
  const int appending = open("log", O_WRONLY | O_APPEND | O_CLOEXEC);
  const int reading = open("log", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(appending, 0);
  ASSERT_GE(reading, 0);
  const std::string fd = std::to_string(appending);
  ASSERT_EQ(symlink(("/proc/self/fd/" + fd).c_str(), "to-log"), 0);
  std::string expected = "old line\n";
  for (const std::string& name : {"/dev/fd/" + fd, "/proc/self/fd/" + fd, std::string("to-log")}) {
    DosFile out;
    std::string reason;
    ASSERT_TRUE(FileTryCreateOutput(out, name, reason)) << name << ": " << reason;
    TextWrite(out, name);
    FileClose(out);
    expected += name;
    EXPECT_EQ(ReadFile("log"), expected) << name;
  }
  struct stat after {};
  ASSERT_EQ(stat("log", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fcntl(appending, F_GETFD), FD_CLOEXEC) << "the descriptor is still open";
  for (const std::string& name : {"/dev/fd/" + std::to_string(reading), std::string("/dev/fd/999")}) {
    DosFile out;
    std::string reason;
    EXPECT_FALSE(FileTryCreateOutput(out, name, reason)) << name;
    EXPECT_EQ(reason, std::strerror(EBADF)) << name;
  }
  close(appending);
  close(reading);
  EXPECT_EQ(ReadFile("log"), expected);
}

// A file name from the settings reaches the terminal in the stop's text: its control
// characters must not act there.
TEST_F(DosFileTest, StopShowsControlCharactersInANameAsQuestionMarks) {
  ChildResult r = RunInChild([] {
    DosFile f;
    FileOpenRead(f, "no\x1b[2J\a\x7f\xc2\x9b.db", 670);
  });
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err.rfind("Runtime error 2 at open no?[2J???.db", 0), 0u) << r.err;
}

}  // namespace

/*
 * Runs UpdateCalendarFolder against a real folder named cal and checks what it leaves on disk. The
 * tests build events whose UIDs and file names share one folder id, pass them through Update, and
 * compare the four counts, the planned lines, the file texts and the inodes. Steps within a test
 * build on each other: each run starts from the files and the state file that the run before left.
 * The last test checks, without a folder, the mapping between a UID and its file name.
 */
#include "interchange/calendar_folder.h"

#include <sys/stat.h>

#include <map>

#include "support/qvl_test.h"

namespace {

constexpr const char* kId = "0123456789abcdef";

// Must stay in step with Event: the name is that event's UID plus ".ics". No escaping is needed,
// since these UIDs hold only letters, digits and hyphens.
std::string Name(const std::string& number, const char* what = "birthday") {
  return std::string("quorvel-") + kId + "-" + number + "-" + what + ".ics";
}

CalendarEvent Event(const std::string& number, const std::string& summary, BookDate date) {
  return {std::string("quorvel-") + kId + "-" + number + "-birthday", summary, date};
}

class CalendarFolderTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    ::mkdir("cal", 0777);
  }
  // The default stamp is fixed so that a test can expect an exact DTSTAMP line; passing a later
  // one shows whether the stamp alone causes a rewrite.
  CalendarFolderOutcome Update(const std::vector<CalendarEvent>& events, bool dry_run = false,
                               const char* stamp = "20270101T000000Z") {
    CalendarFolderRequest request;
    request.folder = "cal";
    request.folder_id = kId;
    request.stamp = stamp;
    request.dry_run = dry_run;
    CalendarFolderOutcome outcome;
    // A file left alone as a problem still counts as success here; only a false return fails the
    // test, with the text of stopped shown.
    EXPECT_TRUE(UpdateCalendarFolder(request, events, outcome)) << outcome.stopped;
    return outcome;
  }
  static std::string Counts(const CalendarFolderOutcome& o) {
    return std::to_string(o.added) + " added, " + std::to_string(o.changed) + " changed, " +
           std::to_string(o.removed) + " removed, " + std::to_string(o.unchanged) + " unchanged";
  }
  // Every file of the folder with its inode, which a rewrite changes.
  static std::map<std::string, ino_t> Inodes() {
    std::map<std::string, ino_t> inodes;
    for (const char* name : {"other.ics", ".qvl-calendar"}) {
      struct stat st {};
      // A missing file gets no entry, so comparing two maps also reveals a listed file that
      // appeared or went away.
      if (::stat((std::string("cal/") + name).c_str(), &st) == 0) inodes[name] = st.st_ino;
    }
    // Only the names listed here are seen. A test that uses another number must add it, or its
    // file goes unnoticed in the comparisons.
    for (const std::string& n : {Name("00001"), Name("00002"), Name("00003"), Name("00009")}) {
      struct stat st {};
      if (::stat(("cal/" + n).c_str(), &st) == 0) inodes[n] = st.st_ino;
    }
    return inodes;
  }
};

TEST_F(CalendarFolderTest, ASecondRunChangesOnlyWhatChanged) {
  const std::vector<CalendarEvent> first = {Event("00001", "Birthday: Ann Lee", {1986, 4, 15}),
                                            Event("00002", "Birthday: Bo Moss", {kNoYear, 2, 29}),
                                            Event("00003", "Birthday: Cy Ng", {1990, 1, 2})};
  EXPECT_EQ(Counts(Update(first, true)), "3 added, 0 changed, 0 removed, 0 unchanged");
  EXPECT_FALSE(FileThere("cal/" + Name("00001"))) << "a dry run wrote";
  EXPECT_EQ(Counts(Update(first)), "3 added, 0 changed, 0 removed, 0 unchanged");
  // An event without a year is written with 1972, a leap year, so 29 February stays a valid date.
  EXPECT_NE(ReadFile("cal/" + Name("00002")).find("\r\nUID:quorvel-0123456789abcdef-00002-birthday\r\n"
                                                  "DTSTAMP:20270101T000000Z\r\nDTSTART;VALUE=DATE:19720229\r\n"),
            std::string::npos);
  const auto before = Inodes();
  // Nothing changed, a later stamp: nothing is written, the state neither.
  EXPECT_EQ(Counts(Update(first, false, "20270202T000000Z")), "0 added, 0 changed, 0 removed, 3 unchanged");
  EXPECT_EQ(Inodes(), before);

  // Ann's date changes, Bo is gone, Cy stays, Di is new.
  const std::vector<CalendarEvent> second = {Event("00001", "Birthday: Ann Lee", {1986, 4, 16}),
                                             Event("00003", "Birthday: Cy Ng", {1990, 1, 2}),
                                             Event("00009", "Birthday: Di Fox", {1975, 7, 4})};
  const CalendarFolderOutcome dry = Update(second, true);
  // The expected lines run in number order, 00001, 00002, 00009; the unchanged 00003 gets none.
  EXPECT_EQ(dry.planned, (std::vector<std::string>{"change cal/" + Name("00001") + ": Birthday: Ann Lee",
                                                   "remove cal/" + Name("00002"),
                                                   "add cal/" + Name("00009") + ": Birthday: Di Fox"}));
  // The dry run left the folder as it was, so the real run below starts from the same files and
  // must reach the counts just planned.
  EXPECT_EQ(Inodes(), before);
  EXPECT_EQ(Counts(Update(second)), "1 added, 1 changed, 1 removed, 1 unchanged");
  const auto after = Inodes();
  // A new inode means that a new file took the old one's place; writing into the existing file
  // would have kept it.
  EXPECT_NE(after.at(Name("00001")), before.at(Name("00001")));
  EXPECT_EQ(after.at(Name("00003")), before.at(Name("00003")));
  EXPECT_EQ(after.count(Name("00002")), 0u);
  EXPECT_NE(ReadFile("cal/" + Name("00001")).find("DTSTART;VALUE=DATE:19860416"), std::string::npos);

  // Without its state the folder is read: the same files are found the same, and kept.
  ::unlink("cal/.qvl-calendar");
  EXPECT_EQ(Counts(Update(second)), "0 added, 0 changed, 0 removed, 3 unchanged");
  EXPECT_EQ(Inodes().at(Name("00001")), after.at(Name("00001")));
  // The state file is written again even though no event file changed.
  EXPECT_TRUE(FileThere("cal/.qvl-calendar"));
  // A file another program rewrote, with its UID kept, is brought back to the event.
  WriteFile("cal/" + Name("00003"), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:quorvel-0123456789abcdef-00003-birthday\r\n"
                                    "SUMMARY:edited\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  // The events and the state are the same as in the run before, so this change can only be noticed
  // from the file itself.
  EXPECT_EQ(Counts(Update(second)), "0 added, 1 changed, 0 removed, 2 unchanged");
  EXPECT_NE(ReadFile("cal/" + Name("00003")).find("SUMMARY:Birthday: Cy Ng"), std::string::npos);
}

TEST_F(CalendarFolderTest, FilesItDidNotWriteAreNeverTouched) {
  const std::string foreign = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:someone-else\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const std::string other_folder = "quorvel-fedcba9876543210-00001-birthday.ics";
  WriteFile("cal/other.ics", foreign);
  WriteFile("cal/" + other_folder, foreign);
  // Of an event's name, but another UID inside: not this program's event.
  WriteFile("cal/" + Name("00002"), foreign);
  // 00002 has an event in the list below and 00003 has none, so a foreign UID is met both where a
  // file would be written and where one would be removed.
  WriteFile("cal/" + Name("00003"), foreign);
  const CalendarFolderOutcome o = Update({Event("00001", "Birthday: Ann Lee", {1986, 4, 15}),
                                          Event("00002", "Birthday: Bo Moss", {1980, 5, 1})});
  // Two events go in but only 00001 is counted: the blocked 00002 appears in none of the four
  // counts, only among the problems.
  EXPECT_EQ(Counts(o), "1 added, 0 changed, 0 removed, 0 unchanged");
  // other.ics and the file with another folder id are passed over without a problem line, as their
  // names are not of this folder's events.
  EXPECT_EQ(o.problems, (std::vector<std::string>{
                            "cal/" + Name("00002") + ": not an event of this folder (its UID is another); left alone",
                            "cal/" + Name("00003") + ": not an event of this folder (its UID is another); left alone"}));
  for (const std::string& name : {std::string("other.ics"), other_folder, Name("00002"), Name("00003")})
    EXPECT_EQ(ReadFile("cal/" + name), foreign) << name;
  // Gone from the events, they stay all the same.
  EXPECT_EQ(Counts(Update({})), "0 added, 0 changed, 1 removed, 0 unchanged");
  for (const std::string& name : {std::string("other.ics"), other_folder, Name("00002"), Name("00003")})
    EXPECT_EQ(ReadFile("cal/" + name), foreign) << name;
}

TEST(CalendarFileNames, EveryUidHasOneNameAndBack) {
  EXPECT_EQ(CalendarFileName("quorvel-0123456789abcdef-00001-birthday"), "quorvel-0123456789abcdef-00001-birthday.ics");
  // Each byte outside the plain set becomes an underscore and two upper-case hex digits: "/" gives
  // _2F and "." gives _2E. The underscore itself becomes _5F, or the way back would be ambiguous.
  EXPECT_EQ(CalendarFileName("quorvel-x-0/1_2 ."), "quorvel-x-0_2F1_5F2_20_2E.ics");
  for (const char* uid : {"quorvel-x-0/1_2 .", "a", "\x7f\xff-"}) EXPECT_EQ(UidOfCalendarFile(CalendarFileName(uid)), uid);
  // Names no UID gives are none of its events' names.
  for (const char* name : {"quorvel-x_41.ics", "quorvel-x_2f.ics", "quorvel-x_2.ics", "a b.ics", ".ics", "a.vcf"})
    EXPECT_EQ(UidOfCalendarFile(name), "") << name;
}

}  // namespace

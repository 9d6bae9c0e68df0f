#include "interchange/import_book.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "db/book_state.h"
#include "config/ini_file.h"
#include "db/contact_fixture.h"
#include "db/record_store.h"
#include "interchange/export_book.h"
#include "interchange/interchange_fixture.h"
#include "interchange/record_uid.h"
#include "platform/dos_file.h"
#include "text/today.h"

namespace {

bool ImportFile(const std::string& file, ContactFormat format, const std::string& book,
                ImportSummary& summary, ReadError& error, const ImportOptions& options = {}) {
  DosFile in;
  std::string reason;
  if (!FileTryOpenInput(in, file, reason)) ADD_FAILURE() << reason;
  LineInput lines = LinesOfFile(in);
  const bool ok = ImportContacts(lines, format, book, summary, error, options);
  FileTryClose(in);
  return ok;
}

bool ImportText(const std::string& text, ContactFormat format, const std::string& book,
                ImportSummary* summary_out = nullptr, const ImportOptions& options = {}) {
  WriteFile("in.txt", text);
  ImportSummary summary;
  ReadError error;
  const bool ok = ImportFile("in.txt", format, book, summary, error, options);
  EXPECT_TRUE(ok) << error.line << ": " << error.reason;
  if (summary_out != nullptr) *summary_out = summary;
  return ok;
}

// Returns nothing because a fatal ASSERT may only stand in a function without a result. The output
// is closed before the caller reads or imports it.
void Export(const std::string& book, ContactFormat format, const std::string& file) {
  DosFile out;
  std::string reason;
  ASSERT_TRUE(FileTryCreateOutput(out, file, reason)) << reason;
  ExportBook(book, format, out);
  FileClose(out);
}

// qvl.db exported in a format, then imported into a book of its own.
struct RoundTrip {
  // The copy has a different name for each format, so the second import does not meet the records
  // of the first.
  std::string file, copy;
  ImportSummary summary;
};
void ExportAndImport(ContactFormat format, RoundTrip& trip) {
  trip.file = format == ContactFormat::Csv ? "out.csv" : "out.vcf";
  trip.copy = format == ContactFormat::Csv ? "copy-csv.db" : "copy-vcf.db";
  Export("qvl.db", format, trip.file);
  ReadError error;
  ASSERT_TRUE(ImportFile(trip.file, format, trip.copy, trip.summary, error))
      << trip.file << ":" << error.line << ": " << error.reason;
}

// Records that hold every byte but 0 in every field, at every length up to the capacity.
std::vector<ContactRecord> EveryByteRecords() {
  std::vector<ContactRecord> records;
  // Runs on across fields and records instead of starting again in each, so the same field gets
  // different bytes in different records.
  uint8_t next = 1;
  for (int k = 0; k < 12; ++k) {
    ContactRecord r = ClearedRecord();
    for (const ContactField& f : kContactFields) {
      uint8_t* bytes = reinterpret_cast<uint8_t*>(&r) + f.offset;
      // The first record fills every field to capacity; the others take a length from 0 to the
      // capacity that moves on with k. A field of capacity 2 at offset 10 gets 17 % 3 = 2 for k =
      // 1, 24 % 3 = 0 for k = 2 and 31 % 3 = 1 for k = 3.
      const size_t length = k == 0 ? f.capacity : (k * 7 + f.offset) % (f.capacity + 1);
      bytes[0] = static_cast<uint8_t>(length);
      for (size_t i = 1; i <= length; ++i) {
        bytes[i] = next;
        next = next == 255 ? 1 : next + 1;
      }
    }
    // Every record has a number of its own and a contact date.
    SetShortText(r.RecordNo, RecordNumberText(k + 1));
    // An import gives a record without a contact date today's date, so an empty one would not come
    // back as it was.
    if (ShortLength(r.ContactDate) == 0) SetShortText(r.ContactDate, "x");
    records.push_back(r);
  }
  // The import puts records in OrderKey order, and the test compares them by position. The sort is
  // stable so that records with equal keys keep their order, as they do on insertion.
  std::stable_sort(records.begin(), records.end(),
                   [](const ContactRecord& a, const ContactRecord& b) { return OrderKey(a) < OrderKey(b); });
  return records;
}

TEST_F(QvlTest, ExportThenImportGivesTheSameRecordsInBothFormats) {
  const std::vector<ContactRecord> records = EveryByteRecords();
  WriteFile("qvl.db", BookBytes(records));
  for (ContactFormat format : {ContactFormat::VCard, ContactFormat::Csv}) {
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(ExportAndImport(format, trip));
    const std::string& file = trip.file;
    const ImportSummary& summary = trip.summary;
    EXPECT_EQ(summary.imported, static_cast<int64_t>(records.size()));
    // The counts must be zero although the fields hold control and accented bytes and are filled
    // to the brim: each byte from 1 to 255 has to survive the way to UTF-8 and back.
    EXPECT_EQ(summary.tally.cut_fields + summary.tally.replaced + summary.tally.skipped_empty, 0);
    EXPECT_TRUE(summary.tally.ignored.empty() && summary.tally.ignored_columns.empty()) << file;
    const std::vector<ContactRecord> back = ReadBook(trip.copy);
    ASSERT_EQ(back.size(), records.size()) << file;
    for (size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(FilledFields(back[i]), FilledFields(records[i])) << file << " record " << i;
  }
}

// The counter starts at 10. Held asks for 00002, which Moss has, and gets 00010; Again repeats the
// number Free took from the same file and gets 00011; None has no number and gets 00012; Marker's
// 0 counts as none and gets 00013. Free, High and Odd keep theirs, Odd's 7 without padding. High's
// 50 then moves the counter to 51.
TEST_F(QvlTest, ImportKeepsFreeNumbersAndGivesTheCounterForTheRest) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")}));
  WriteFile("qvl.ini", "NEXTNUMBER=10\r\n");
  auto card = [](const std::string& last, const std::string& number) {
    return "BEGIN:VCARD\r\nN:" + last + ";X\r\n" +
           (number.empty() ? "" : "X-QUORVEL-RECORDNO:" + number + "\r\n") + "END:VCARD\r\n";
  };
  ASSERT_TRUE(ImportText(card("Held", "00002") + card("Free", "00005") + card("Again", "00005") +
                             card("None", "") + card("High", "00050") + card("Marker", "0") +
                             card("Odd", "7"),
                         ContactFormat::VCard, "qvl.db"));
  std::vector<std::string> names = BookNames("qvl.db");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Again,X#00011", "Free,X#00005", "Held,X#00010", "High,X#00050",
                                             "Lee,Ann#00001", "Marker,X#00013", "Moss,Al#00002", "None,X#00012",
                                             "Odd,X#7"}));
  // The counter stands past every number the book now holds.
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 51);
  for (const ContactRecord& r : ReadBook("qvl.db"))
    if (ShortText(r.First) == "X") {
      EXPECT_EQ(ShortText(r.ContactDate), TodayText());
    }
}

// From 10 on, B and D carry 00010 and 00011 further down the file, so A, though read first, gets
// 00012. The book already holds 00013, so C gets 00014 and E 00015, and the counter ends at 16.
// Numbers therefore cannot be given out until the whole file is known.
TEST_F(QvlTest, CounterNumbersPassOverNumbersCarriedLaterInTheFileAndStoredAboveTheCounter) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00013", "Stored", "Al")}));
  WriteFile("qvl.ini", "NEXTNUMBER=10\r\n");
  ASSERT_TRUE(ImportText("RecordNo,Last\r\n,A\r\n00010,B\r\n,C\r\n00011,D\r\n,E\r\n", ContactFormat::Csv,
                         "qvl.db"));
  std::vector<std::string> names = BookNames("qvl.db");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A,#00012", "B,#00010", "C,#00014", "D,#00011", "E,#00015",
                                             "Lee,Ann#00001", "Stored,Al#00013"}));
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 16);
}

TEST_F(QvlTest, ImportPlacesRecordsAsInsertingThemOneByOneWould) {
  for (const char* title : {kPersonalTitle, kBusinessTitle}) {
    CurrentBookTitle = title;
    const std::vector<ContactRecord> book = {Contact("00001", "Lee", "Ann", "Beta"),
                                             Contact("00002", "Moss", "Al", "Acme")};
    const std::vector<ContactRecord> incoming = {
        Contact("00011", "Zed", "Al", "Acme"), Contact("00012", "Lee", "Ann", "Beta"),
        Contact("00013", "Adams", "Bo", "Zulu"), Contact("00014", "Lee", "Ann", "Beta"),
        Contact("00015", "lee", "ann", "")};
    WriteFile("bulk.db", BookBytes(book));
    WriteFile("one.db", BookBytes(book));
    WriteFile("qvl.ini", "CURRENTFILE=one.db\r\nNEXTNUMBER=100\r\n");
    std::string csv = "RecordNo,Last,First,Company,City,State,ContactDate\r\n";
    std::vector<ContactRecord> plain_records;
    for (const ContactRecord& r : incoming) {
      csv += ShortText(r.RecordNo) + "," + ShortText(r.Last) + "," + ShortText(r.First) + "," +
             ShortText(r.Company) + ",Springfield,IL,01/02/93\r\n";
      ContactRecord plain = ClearedRecord();  // as the reader makes it: zeros after each value
      for (const ContactField& f : kContactFields) {
        ImportTally unused;
        SetFieldValue(plain, f, FieldValue(r, f), unused);
      }
      plain_records.push_back(plain);
    }
    // The import first: the one-by-one book then holds the same numbers, which the import
    // would pass over. Lee, Ann of Beta is in the book already: added anyway, as --add does.
    ImportOptions add;
    add.skip_present = false;
    ASSERT_TRUE(ImportText(csv, ContactFormat::Csv, "bulk.db", nullptr, add));
    for (const ContactRecord& plain : plain_records) InsertRecord(plain);
    EXPECT_EQ(ReadFile("bulk.db"), ReadFile("one.db")) << title;
  }
}

// A contact the book holds already, equal in every field but its number (and its contact date
// when the file gives none), is not added again; any other difference is a contact of its own.
// Stored records hold bytes past each field's length ('~' here), which are no part of it.
TEST_F(QvlTest, AContactTheBookHoldsAlreadyIsNotAddedAgain) {
  ContactRecord noted = Contact("00002", "Moss", "Al");
  SetShortText(noted.Note1, "met in May");
  ContactRecord again = Contact("00003", "Lee", "Ann");
  SetShortText(again.ContactDate, "07/08/99");
  const std::vector<ContactRecord> book = {Contact("00001", "Lee", "Ann"), noted, again};
  const std::string header = "RecordNo,Last,First,City,State,Note1,ContactDate\r\n";
  const struct {
    const char* what;
    std::string rows;
    std::vector<std::string> added;
    int64_t present;
  } cases[] = {
      {"the same contacts again", ",Lee,Ann,Springfield,IL,,01/02/93\r\n,Moss,Al,Springfield,IL,met in May,\r\n", {}, 2},
      {"under other numbers, twice in the file", "00009,Lee,Ann,Springfield,IL,,\r\n00010,Lee,Ann,Springfield,IL,,\r\n", {}, 2},
      {"a contact date of either stored one", ",Lee,Ann,Springfield,IL,,07/08/99\r\n", {}, 1},
      {"another contact date", ",Lee,Ann,Springfield,IL,,05/05/05\r\n", {"Lee,Ann"}, 0},
      {"one field more", ",Lee,Ann,Springfield,IL,x,\r\n", {"Lee,Ann"}, 0},
      {"one field less", ",Moss,Al,Springfield,IL,,\r\n", {"Moss,Al"}, 0},
      {"a letter's case", ",lee,Ann,Springfield,IL,,\r\n", {"lee,Ann"}, 0},
  };
  for (const auto& c : cases) {
    WriteFile("qvl.db", BookBytes(book));
    WriteFile("qvl.ini", "NEXTNUMBER=20\r\n");
    const std::string before = ReadFile("qvl.db");
    ImportSummary summary;
    ASSERT_TRUE(ImportText(header + c.rows, ContactFormat::Csv, "qvl.db", &summary)) << c.what;
    EXPECT_EQ(summary.present, c.present) << c.what;
    EXPECT_EQ(summary.imported, static_cast<int64_t>(c.added.size())) << c.what;
    std::vector<std::string> names;
    for (const ContactRecord& r : ReadBook("qvl.db"))
      if (RecordNumberValue(ShortText(r.RecordNo)) >= 20) names.push_back(ShortText(r.Last) + "," + ShortText(r.First));
    EXPECT_EQ(names, c.added) << c.what;
    // Nothing to add: the book is not written at all.
    if (c.added.empty()) {
      EXPECT_EQ(ReadFile("qvl.db"), before) << c.what;
    }
  }
  // Without the check (--add), the same contacts go in again.
  ImportOptions add;
  add.skip_present = false;
  ImportSummary summary;
  ASSERT_TRUE(ImportText(header + cases[0].rows, ContactFormat::Csv, "qvl.db", &summary, add));
  EXPECT_EQ(summary.imported, 2);
  EXPECT_EQ(summary.present, 0);
}

// Numbers are free in all three books: a carried number another book holds is replaced, and
// once the counter has passed the last number the lowest free ones follow.
TEST_F(QvlTest, ImportNumbersAreFreeInAllThreeBooks) {
  WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\nMISCFILE=qvlmisc.db\r\n"
                       "CURRENTFILE=qvl.db\r\nNEXTNUMBER=3\r\n");
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00003", "Moss", "Al")}));
  ASSERT_TRUE(ImportText("RecordNo,Last\r\n00001,Roe\r\n00003,Ng\r\nZ9999,Zulu\r\n", ContactFormat::Csv,
                         "qvlbus.db"));
  EXPECT_EQ(BookNames("qvlbus.db"), (std::vector<std::string>{"Ng,#00005", "Roe,#00004", "Zulu,#Z9999"}));
  ASSERT_TRUE(ImportText("Last\r\nAdams\r\nBrown\r\nClark\r\n", ContactFormat::Csv, "qvlmisc.db"));
  EXPECT_EQ(BookNames("qvlmisc.db"), (std::vector<std::string>{"Adams,#00002", "Brown,#00006", "Clark,#00007"}));

  // The counter at the last number gives it, then the lowest free one.
  std::remove("qvlbus.db");
  IniWriteInteger("nextnumber", 359999, kIniFileName);
  ASSERT_TRUE(ImportText("Last\r\nYoung\r\nZorn\r\n", ContactFormat::Csv, "qvlbus.db"));
  EXPECT_EQ(BookNames("qvlbus.db"), (std::vector<std::string>{"Young,#Z9999", "Zorn,#00004"}));
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 360000);
}

TEST_F(QvlTest, ALineOverTheCapIsAFaultAtItsLine) {
  WriteFile("qvl.ini", "NEXTNUMBER=5\r\n");
  // The value alone is as long as the cap, so the name and comma before it push the line over. The
  // good row for Lee above it must not reach a book either: qvl.db is not even created.
  WriteFile("in.csv", "Last,Note\r\nLee,x\r\nMoss," + std::string(kMaxInputLine, 'n') + "\r\n");
  ImportSummary summary;
  ReadError error;
  EXPECT_FALSE(ImportFile("in.csv", ContactFormat::Csv, "qvl.db", summary, error));
  EXPECT_EQ(error.line, 3);
  EXPECT_EQ(error.reason, "line longer than 4 MiB");
  EXPECT_FALSE(FileThere("qvl.db"));
}

// UTF-16 that ends in half a character was cut short on its way: a fault at its last line,
// and nothing imported, in either byte order; the same file whole imports.
TEST_F(QvlTest, AUtf16FileOfOddLengthIsAFault) {
  WriteFile("qvl.ini", "NEXTNUMBER=5\r\n");
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : std::string("Last\r\nLee\r\nMoss")) bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
    WriteFile("in.csv", bytes + (little ? 's' : '\0'));
    const std::string book = ReadFile("qvl.db");
    ImportSummary summary;
    ReadError error;
    EXPECT_FALSE(ImportFile("in.csv", ContactFormat::Csv, "qvl.db", summary, error)) << little;
    EXPECT_EQ(error.line, 3) << little;
    EXPECT_EQ(error.reason, kUtf16CutReason) << little;
    EXPECT_EQ(ReadFile("qvl.db"), book) << little;
    WriteFile("in.csv", bytes);
    EXPECT_TRUE(ImportFile("in.csv", ContactFormat::Csv, "qvl.db", summary, error)) << error.reason;
    // The other byte order brings the same two contacts, which the book holds by then.
    EXPECT_EQ(BookNames("qvl.db").size(), 2u);
    EXPECT_EQ(summary.present, little ? 0 : 2);
  }
}

// An export replaces its file only once it is whole: a failed one leaves the old file and no
// work file, a finished one keeps the file's mode and a link to it.
TEST_F(QvlTest, AnExportReplacesItsFileWhole) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")}));
  auto export_to = [](const std::string& file, bool disk_full) {
    DosFile out;
    std::string reason;
    ASSERT_TRUE(FileTryCreateOutput(out, file, reason)) << reason;
    // Set after the output is open, so that the failure strikes while the export is being written
    // rather than at its opening.
    if (disk_full) InjectFileFault(1, ENOSPC, true);
    ExportBook("qvl.db", ContactFormat::Csv, out, nullptr);
    FileClose(out);
  };
  WriteFile("old.csv", "old");
  // The failed export ends its process, so it runs in a child, and the parent checks that old.csv
  // and the folder are as before.
  const ChildResult r = RunInChild([&] { export_to("old.csv", true); });
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(ReadFile("old.csv"), "old");
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_EQ(entry.path().filename().string().find(".old.csv."), std::string::npos) << r.err;

  mkdir("dots", 0777);
  WriteFile("dots/real.csv", "old");
  // A mode set by hand shows that the finished export takes over the old file's permissions
  // instead of those a new file would get.
  chmod("dots/real.csv", 0640);
  ASSERT_EQ(symlink("dots/real.csv", "linked.csv"), 0);
  export_to("linked.csv", false);
  struct stat st {};
  // lstat looks at the link itself, which must still be a link and not a plain file put in its
  // place; stat below follows it to the real file.
  ASSERT_EQ(lstat("linked.csv", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat("dots/real.csv", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(ReadFile("dots/real.csv").find("Moss"), std::string::npos);
}

// Standard input has no name to tell its format: its first line does, and is then read as
// the file's first (a CSV header, a card's beginning).
TEST_F(QvlTest, AnInputWithoutANameIsTakenForTheFormatItsFirstLineShows) {
  const struct {
    std::string text;
    ContactFormat format;
    int64_t contacts;
  } cases[] = {
      {"BEGIN:VCARD\r\nN:Lee;Ann\r\nEND:VCARD\r\n", ContactFormat::VCard, 1},
      {"begin:vcard\nN:Lee;Ann\nend:vcard\n", ContactFormat::VCard, 1},
      {"Last,First\r\nDoe,Jane\r\nRoe,Rick\r\n", ContactFormat::Csv, 2},
      {"\xEF\xBB\xBF" "First Name;Last Name\r\nJane;Doe\r\n", ContactFormat::Csv, 1},
      {std::string("\xFF\xFEL\0a\0s\0t\0\n\0D\0o\0e\0\n\0", 20), ContactFormat::Csv, 1},
      {"", ContactFormat::VCard, 0},
  };
  for (const auto& c : cases) {
    std::remove("qvl.db");
    WriteFile("in", c.text);
    DosFile in;
    std::string reason;
    ASSERT_TRUE(FileTryOpenInput(in, "in", reason)) << reason;
    LineInput lines = LinesOfFile(in);
    EXPECT_EQ(FormatOfFirstLine(lines), c.format) << c.text;
    ImportSummary summary;
    ReadError error;
    EXPECT_TRUE(ImportContacts(lines, c.format, "qvl.db", summary, error)) << c.text << ": " << error.reason;
    EXPECT_EQ(summary.imported, c.contacts) << c.text;
    FileTryClose(in);
  }
}

TEST_F(QvlTest, ImportIntoAMissingBookMakesIt) {
  // No counter is set beforehand, and numbering then begins at 00001.
  ASSERT_TRUE(ImportText("Last\r\nLee\r\n", ContactFormat::Csv, "new.db"));
  EXPECT_EQ(BookNames("new.db"), (std::vector<std::string>{"Lee,#00001"}));
}

// Into a missing book each record is dated and gathered as it is read; into a book that may
// hold records the cards name, only once they are set aside. Both give the same book, with an
// empty card dropped between the others.
TEST_F(QvlTest, RecordsGatheredWhileReadingGoInAsThoseGatheredAfterwards) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann")}));
  WriteFile("qvl.ini", "CURRENTFILE=qvl.db\r\n");
  Export("qvl.db", ContactFormat::VCard, "out.vcf");  // gives the folder its id
  ASSERT_FALSE(StoredFolderId().empty());
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zed;Al\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Bo\r\nX-QUORVEL-CONTACTDATE:01/02/93\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Moss;Cy\r\nX-QUORVEL-RECORDNO:00007\r\nEND:VCARD\r\n";
  std::string books[2];
  for (const char* book : {"new.db", "old.db"}) {
    // An empty file is enough to make the book exist, which sends this round through the other way
    // of gathering records.
    if (book[0] == 'o') WriteFile(book, "");
    // Written again for each round, since the first import moves the counter on and the two books
    // could not then have the same numbers.
    WriteFile("qvl.ini", "CURRENTFILE=qvl.db\r\nNEXTNUMBER=5\r\n");
    ImportSummary summary;
    ASSERT_TRUE(ImportText(cards, ContactFormat::VCard, book, &summary));
    EXPECT_EQ(summary.imported, 3);
    EXPECT_EQ(summary.tally.skipped_empty, 1);
    books[book[0] == 'o'] = ReadFile(book);
  }
  // Zed takes 5 and Adams 6 in the order of the cards, the blank card uses up no number, and Moss
  // keeps the 7 it carries. The book lists them by name, so Adams, who brought a date, is record 0
  // and Zed, who got today's, is record 2.
  EXPECT_EQ(BookNames("new.db"), (std::vector<std::string>{"Adams,Bo#00006", "Moss,Cy#00007", "Zed,Al#00005"}));
  const std::vector<ContactRecord> records = ReadBook("new.db");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(ShortText(records[0].ContactDate), "01/02/93");
  EXPECT_EQ(ShortText(records[2].ContactDate), TodayText());
  EXPECT_EQ(books[0], books[1]);
}

TEST_F(QvlTest, AFaultyFileWritesNothing) {
  const std::string book = BookBytes({Contact("00001", "Lee", "Ann")});
  const std::string ini = "QVLFILE=qvl.db\r\nNEXTNUMBER=5\r\n";
  WriteFile("qvl.db", book);
  WriteFile("qvl.ini", ini);
  WriteFile("in.vcf", "BEGIN:VCARD\r\nN:Moss;Al\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:Roe;Bo\r\n");
  ImportSummary summary;
  ReadError error;
  EXPECT_FALSE(ImportFile("in.vcf", ContactFormat::VCard, "qvl.db", summary, error));
  EXPECT_EQ(error.line, 4);
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(ReadFile("qvl.ini"), ini);
  EXPECT_FALSE(FileThere("qvl.$$$"));
}

TEST_F(QvlTest, AReadOnlyBookRefusesAnImportBeforeAnythingIsWritten) {
  const std::string book = BookBytes({Contact("00001", "Lee", "Ann")});
  const std::string ini = "QVLFILE=qvl.db\r\nNEXTNUMBER=5\r\n";
  WriteFile("qvl.db", book);
  WriteFile("qvl.ini", ini);
  // Renaming a file over another needs write permission on the folder, not on the file replaced,
  // so the system alone would not stop the import from replacing this book.
  chmod("qvl.db", 0444);
  WriteFile("in.csv", "Last\r\nMoss\r\n");
  const ChildResult r = RunInChild([] {
    ImportSummary summary;
    ReadError error;
    ImportFile("in.csv", ContactFormat::Csv, "qvl.db", summary, error);
  });
  // The exit code is the number of the runtime error, and the message must begin with the error
  // and name the book it would have replaced.
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err.rfind("Runtime error 5 at replace qvl.db (read-only)", 0), 0u) << r.err;
  chmod("qvl.db", 0644);
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_EQ(ReadFile("qvl.ini"), ini);
  EXPECT_FALSE(FileThere("qvl.$$$"));
}

TEST_F(QvlTest, AnImportStoppedByAFileFailureLeavesTheBookAsItWas) {
  const std::string book = BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")});
  WriteFile("in.csv", "Last,First\r\nAdams,Bo\r\nRoe,Cy\r\n");
  const std::vector<std::string> after = {"Adams,Bo#00005", "Lee,Ann#00001", "Moss,Al#00002", "Roe,Cy#00006"};
  bool succeeded = false;
  // Each round makes the failure come one step later, so every stopping point is tried until a run
  // finishes without meeting it. The limit of 100 keeps a run that never succeeds from looping for
  // ever, and the last check of the test catches that case.
  for (int nth = 1; !succeeded && nth < 100; ++nth) {
    // The book and the counter are put back for each round, since the round before may have
    // replaced them.
    WriteFile("qvl.db", book);
    WriteFile("qvl.ini", "NEXTNUMBER=5\r\n");
    const ChildResult r = RunInChild([&] {
      DosFile in;
      std::string reason;
      FileTryOpenInput(in, "in.csv", reason);
      LineInput lines = LinesOfFile(in);
      ImportSummary summary;
      ReadError error;
      // Set once the input is open, so the count begins with the import's own file work.
      InjectFileFault(nth, EIO);
      ImportContacts(lines, ContactFormat::Csv, "qvl.db", summary, error);
    });
    if (r.exit_code == 0) {
      succeeded = true;
      EXPECT_EQ(BookNames("qvl.db"), after);
    } else {
      // Before the rename the book and the counter are as they were and no work file stays;
      // after it the book is whole and the stop says so.
      EXPECT_EQ(r.err.find("Runtime error "), 0u) << r.err;
      // The book's bytes tell on which side of the rename the child stopped. The old book must go
      // with counter 5 and no work file; a changed one must hold all four records, for a
      // half-written book fits neither branch.
      if (ReadFile("qvl.db") == book) {
        EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 5) << "fault " << nth << ": " << r.err;
        EXPECT_FALSE(FileThere("qvl.$$$")) << "fault " << nth << ": " << r.err;
      } else {
        EXPECT_EQ(BookNames("qvl.db"), after) << "fault " << nth << ": " << r.err;
        EXPECT_TRUE(r.err.find("in qvl.db") != std::string::npos) << r.err;
      }
    }
  }
  EXPECT_TRUE(succeeded);
}

}  // namespace

namespace {

TEST_F(QvlTest, ASecondImportOfAnExportReplacesItsRecordsInsteadOfAddingThem) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al"),
                                 Contact("00003", "Nash", "Bo")}));
  WriteFile("qvl.ini", "NEXTNUMBER=4\r\n");
  Export("qvl.db", ContactFormat::VCard, "out.vcf");
  std::string cards = ReadFile("out.vcf");
  // Moss is edited elsewhere and comes back as Moss-Hart; a card of another program is new.
  cards.replace(cards.find("N:Moss;Al"), 9, "N:Moss-Hart;Al");
  cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:4fbe8971\r\nN:Ortiz;Cy\r\nEND:VCARD\r\n";

  ImportSummary summary;
  ASSERT_TRUE(ImportText(cards, ContactFormat::VCard, "qvl.db", &summary));
  EXPECT_EQ(summary.imported, 1);
  EXPECT_EQ(summary.replaced, 1);
  EXPECT_EQ(summary.unchanged, 2);
  EXPECT_EQ(BookNames("qvl.db"), (std::vector<std::string>{"Lee,Ann#00001", "Moss-Hart,Al#00002", "Nash,Bo#00003",
                                                           "Ortiz,Cy#00004"}));

  // The same file again: this folder's cards are unchanged, and the other program's card is
  // one the book holds by now.
  ImportSummary again;
  ASSERT_TRUE(ImportText(cards, ContactFormat::VCard, "qvl.db", &again));
  EXPECT_EQ(again.unchanged, 3);
  EXPECT_EQ(again.present, 1);
  EXPECT_EQ(again.imported, 0);

  // --add brings every card in anew.
  ASSERT_TRUE(ImportText(cards, ContactFormat::VCard, "misc.db"));
  DosFile in;
  std::string reason;
  ASSERT_TRUE(FileTryOpenInput(in, "in.txt", reason));
  LineInput lines = LinesOfFile(in);
  ImportSummary added;
  ReadError error;
  ImportOptions add;
  add.by_uid = false;
  add.skip_present = false;
  ASSERT_TRUE(ImportContacts(lines, ContactFormat::VCard, "qvl.db", added, error, add));
  FileTryClose(in);
  EXPECT_EQ(added.imported, 4);
  EXPECT_EQ(BookNames("qvl.db").size(), 8u);

  // Another folder's export of the same numbers replaces nothing here.
  WriteFile("qvl.ini", "NEXTNUMBER=20\r\nFOLDERID=0123456789abcdef\r\n");
  ImportSummary foreign;
  ASSERT_TRUE(ImportText(cards, ContactFormat::VCard, "misc.db", &foreign));
  EXPECT_EQ(foreign.replaced + foreign.unchanged, 0);
}

}  // namespace

namespace {

TEST_F(QvlTest, TheReportNamesEachContactThatLostSomethingWithWhatAndTheValue) {
  WriteFile("in.txt",
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r\nEMAIL:ann@example.com\r\nADR:;;;;Bavaria;;\r\n"
            "ORG:\xE6\x9D\x8E Trading\r\nTEL;TYPE=HOME:1\r\nTEL;TYPE=WORK:2\r\nTEL;TYPE=CELL:3\r\n"
            "PHOTO;ENCODING=b;TYPE=JPEG:AAAABBBB\r\n CCCC\r\nX-MEMO;ENCODING=QUOTED-PRINTABLE:caf=C3=A9\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nN:Moss;Al\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nEMAIL:only@example.com\r\nEND:VCARD\r\n"
            "BEGIN:VCARD\r\nORG:" + std::string(65, 'c') + "\r\nEND:VCARD\r\n");
  DosFile in;
  std::string reason;
  ASSERT_TRUE(FileTryOpenInput(in, "in.txt", reason));
  LineInput lines = LinesOfFile(in);
  ImportOptions options;
  options.report = true;
  options.keep_cards = false;
  ImportSummary summary;
  ReadError error;
  ASSERT_TRUE(ImportContacts(lines, ContactFormat::VCard, "qvl.db", summary, error, options)) << error.reason;
  FileTryClose(in);
  // The card of a mail address alone is named by it. A photo is its size, a quoted-printable
  // value its text.
  const std::string lost = "Ann Lee\tEMAIL\tann@example.com\n"
                           "Ann Lee\tregion with no two-letter code\tBavaria\n"
                           "Ann Lee\tcharacters without a code page 437 byte\t\xE6\x9D\x8E Trading\n"
                           "Ann Lee\tPHOTO\t(9 bytes)\n"
                           "Ann Lee\tX-MEMO\tcaf\xC3\xA9\n"
                           "Ann Lee\tTEL\t3\n"
                           "only@example.com\tEMAIL\tonly@example.com\n" +
                           std::string(60, 'c') + "\tCompany cut\t" + std::string(65, 'c') + "\n";
  EXPECT_EQ(summary.report, lost);
  // Where the cards are kept, each is what the record does not show.
  ASSERT_TRUE(FileTryOpenInput(in, "in.txt", reason));
  lines = LinesOfFile(in);
  options.keep_cards = true;
  summary = ImportSummary();
  ASSERT_TRUE(ImportContacts(lines, ContactFormat::VCard, "other.db", summary, error, options)) << error.reason;
  FileTryClose(in);
  std::string kept;
  for (size_t line = 0, end; (end = lost.find('\n', line)) != std::string::npos; line = end + 1) {
    const size_t second_tab = lost.find('\t', lost.find('\t', line) + 1);
    kept += lost.substr(line, second_tab - line) + " (on the card only)" + lost.substr(second_tab, end + 1 - second_tab);
  }
  EXPECT_EQ(summary.report, kept);
}

}  // namespace

namespace {

// What the readers fit (notes, regions, dates) leaves the book's own values as they were, a
// two-digit birth year too.
TEST_F(QvlTest, TheBooksOwnValuesComeBackAsTheyWere) {
  ContactRecord r = Contact("00001", "Lee", "Ann");
  SetShortText(r.Note1, "  indented");
  SetShortText(r.Note2, "trailing  ");
  SetShortText(r.Note4, std::string(60, 'n'));
  SetShortText(r.State, " X");
  SetShortText(r.BirthDate, "04/15/96");
  WriteFile("qvl.db", BookBytes({r}));
  for (ContactFormat format : {ContactFormat::VCard, ContactFormat::Csv}) {
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(ExportAndImport(format, trip));
    EXPECT_EQ(FilledFields(ReadBook(trip.copy).at(0)), FilledFields(r)) << trip.file;
  }
}

}  // namespace

namespace {

// Beside a running copy an export may not give the folder its id: its cards then go without
// UIDs, and qvl.ini is left as it was.
TEST_F(QvlTest, AnExportThatMayNotMakeTheFolderIdWritesNoUids) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann")}));
  WriteFile("qvl.ini", "NEXTNUMBER=2\r\n");
  DosFile out;
  std::string reason;
  ASSERT_TRUE(FileTryCreateOutput(out, "out.vcf", reason)) << reason;
  // The last argument forbids making a folder id. With none in qvl.ini the export still succeeds,
  // but the cards have no UID for a later import to match.
  ExportBook("qvl.db", ContactFormat::VCard, out, nullptr, false);
  FileClose(out);
  EXPECT_EQ(ReadFile("out.vcf").find("UID"), std::string::npos);
  EXPECT_EQ(ReadFile("qvl.ini"), "NEXTNUMBER=2\r\n");
}

}  // namespace

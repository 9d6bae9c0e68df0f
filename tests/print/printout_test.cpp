#include "print/printout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/fake_print_queue.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"
#include "text/text_helpers.h"

namespace {

// Separator and form feed are lines of their own, each with its CR LF. The sixty underscores are
// what an empty note line prints, as room to write by hand.
const std::string kSeparator = std::string(71, '-') + "\r\n";
const std::string kFormFeed = "\f\r\n";
const std::string kUnderscores(60, '_');

// Leaves the charset argument at its default, which gives the text in the bytes the record stores.
// Tests that expect UTF-8 must not take their expected text from here.
std::string PrintBlock(const ContactRecord& record) {
  std::string block;
  AppendPrintBlock(block, record);
  return block;
}

// Note2 and Note4 stay empty on purpose, so that the block shows underscore lines between filled
// ones. City and state come from Contact.
ContactRecord FullContact() {
  ContactRecord r = Contact("00007", "Doe", "Jane", "Acme Tools");
  SetShortText(r.Address1, "12 Main St");
  SetShortText(r.Address2, "Suite 4");
  SetShortText(r.Zip, "62701");
  SetShortText(r.Country, "Canada");
  SetShortText(r.Phone1, "(217) 555-0100");
  SetShortText(r.Phone2, "(217) 555-0101");
  SetShortText(r.Fax, "(217) 555-0199");
  SetShortText(r.Note1, "first note");
  SetShortText(r.Note3, "third note");
  SetShortText(r.BirthDate, "04/05/1960");
  SetShortText(r.OtherDate, "12/24/1990");
  return r;
}

// A book of n records named A1, A2, ... so that each block can be told from the others.
std::vector<ContactRecord> NumberedBook(int n) {
  // The number is not padded to a fixed width: 1 gives 00001, but 300 gives 0000300. The block
  // does not print it, so the last name is what tells the records apart.
  std::vector<ContactRecord> book;
  for (int i = 1; i <= n; ++i)
    book.push_back(Contact(std::string("0000") + std::to_string(i), std::string("A") + std::to_string(i), "F"));
  return book;
}

class PrintoutTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    FillBookScreen();
  }

  // The book and the settings: printer 1 writes to out.txt unless a test says otherwise.
  void UseBookWith(const std::vector<ContactRecord>& records, const std::string& settings = "") {
    // Both files are written anew on each call, so a loop can give every case its own settings and
    // an undamaged book.
    WriteFile("qvl.db", BookBytes(records));
    // Empty settings mean the out.txt default, not a file without printer lines. A test that wants
    // no LPT line passes some other setting, such as NEXTNUMBER=2, and the job then goes to the
    // system's queue.
    WriteFile("qvl.ini", "CURRENTFILE=qvl.db\r\n" +
                             (settings.empty() ? std::string("LPT1=out.txt\r\n") : settings));
  }

  // Attribute 0x1F differs from those the choice box draws with, so a cell the box never touched
  // can be recognised in a snapshot.
  static void FillBookScreen() {
    CurrentAttribute = 0x1F;
    ClearScreen();
  }
};

TEST_F(PrintoutTest, BlockOfAFullRecord) {
  EXPECT_EQ(PrintBlock(FullContact()),
            "Name:     Jane Doe\r\n"
            "Company:  Acme Tools\r\n"
            "Address:  12 Main St\r\n"
            "          Suite 4\r\n"
            "          Springfield, IL  62701\r\n"
            "          Canada\r\n"
            "Phone #1: (217) 555-0100\r\n"
            "Phone #2: (217) 555-0101\r\n"
            "Fax:      (217) 555-0199\r\n"
            "Notes: first note\r\n"
            "       " + kUnderscores + "\r\n"
            "       third note\r\n"
            "       " + kUnderscores + "\r\n"
            "Birthday: 04/05/1960\r\n"
            "Important Date: 12/24/1990\r\n");
}

TEST_F(PrintoutTest, BlockBlanksAndLeftOutLines) {
  // Everything a block can leave empty: no First, no address, no notes, no dates.
  ContactRecord r = Contact("00001", "Smith", "");
  // With city, state and ZIP all empty the line keeps its punctuation: a comma, the space before
  // the state and the two before the ZIP, hence a comma and three spaces. The second address line,
  // the country and the important date vanish altogether.
  SetShortText(r.City, "");
  SetShortText(r.State, "");
  EXPECT_EQ(PrintBlock(r),
            "Name:      Smith\r\n"
            "Company:  \r\n"
            "Address:  \r\n"
            "          ,   \r\n"
            "Phone #1: \r\n"
            "Phone #2: \r\n"
            "Fax:      \r\n"
            "Notes: " + kUnderscores + "\r\n"
            "       " + kUnderscores + "\r\n"
            "       " + kUnderscores + "\r\n"
            "       " + kUnderscores + "\r\n"
            "Birthday:     /    \r\n");
}

// The comparison with USA is exact in case and length, so "usa" and "USA " with a trailing space
// both count as another country. An empty country prints no line.
TEST_F(PrintoutTest, CountryLineOnlyForOtherThanUSA) {
  struct Case {
    const char* country;
    bool printed;
  } cases[] = {{"USA", false}, {"", false}, {"usa", true}, {"U.S.A.", true}, {"USA ", true}};
  for (const Case& c : cases) {
    ContactRecord r = Contact("00001", "Smith", "Al");
    SetShortText(r.Country, c.country);
    // The ZIP is empty, so the city line ends in "IL" and two spaces, and the country must follow
    // directly. For the empty country this looks for a line of ten blanks, which must not be
    // there.
    const bool printed =
        PrintBlock(r).find("IL  \r\n          " + std::string(c.country) + "\r\n") != std::string::npos;
    EXPECT_EQ(printed, c.printed) << "country \"" << c.country << "\"";
  }
}

// Byte 0 of a short text holds its length. A value beyond the field's capacity must be cut to the
// capacity, or the printout would run on into the neighbouring field.
TEST_F(PrintoutTest, DamagedRecordPrintsAsStoredCutAtCapacity) {
  ContactRecord r = Contact("00001", "Smith", "Al");
  // A length byte past First's 20 characters, and control bytes in Company.
  r.First.bytes[0] = 255;
  for (int i = 1; i <= 20; ++i) r.First.bytes[i] = static_cast<uint8_t>('a' + i - 1);
  SetShortText(r.Company, "\x1b[2J\a\x00x");
  // ESC, [, 2, J and BEL make five characters. They come out as they are, because the default
  // charset does not translate control codes.
  r.Company.bytes[0] = 5;
  const std::string block = PrintBlock(r);
  // 38 is the whole first line: 10 for the label, 20 for the cut name, 6 for the blank and Smith,
  // 2 for CR LF.
  EXPECT_EQ(block.substr(0, 38), "Name:     abcdefghijklmnopqrst Smith\r\n");
  EXPECT_NE(block.find(std::string("Company:  \x1b[2J\a\r\n")), std::string::npos);
}

// The whole printout through printer 1 set to a file: blocks, separators and form feeds.
TEST_F(PrintoutTest, PageLayoutByBookSize) {
  // A page holds three blocks. A separator follows every block but the last, and a form feed comes
  // after each third block if another record follows: three records end without one, while seven
  // have two.
  struct Case {
    int records;
    const char* layout;  // b a block, - a separator, f a form feed line
  } cases[] = {{1, "b"}, {2, "b-b"}, {3, "b-b-b"}, {4, "b-b-b-fb"}, {6, "b-b-b-fb-b-b"},
               {7, "b-b-b-fb-b-b-fb"}};
  for (const Case& c : cases) {
    const std::vector<ContactRecord> book = NumberedBook(c.records);
    UseBookWith(book);
    std::string expected;
    size_t next = 0;
    for (const char* p = c.layout; *p; ++p) {
      if (*p == 'b') expected += PrintBlock(book[next++]);
      if (*p == '-') expected += kSeparator;
      if (*p == 'f') expected += kFormFeed;
    }
    screen->QueueKeys("1");
    PrintAddressBook();
    // The file of the previous case is still there, so equality also shows that a printout
    // replaces its destination and does not append to it.
    EXPECT_EQ(ReadFile("out.txt"), expected) << c.records << " records";
    EXPECT_EQ(ReadFile("qvl.db"), BookBytes(book));
  }
}

// The blocks are spelled out here without AppendPrintBlock. A change to the block's format would
// alter both sides of the layout test above alike, but it fails here.
TEST_F(PrintoutTest, FourRecordBookExactly) {
  // The bytes as a printer gets them, written out once in full.
  std::vector<ContactRecord> book = NumberedBook(4);
  // A country other than USA gives the third block one extra line, which must not shift the form
  // feed: pages are counted in blocks, not lines.
  SetShortText(book[2].Country, "usa");
  UseBookWith(book);
  screen->QueueKeys("1");
  PrintAddressBook();
  auto block = [](int i, const std::string& country_line) {
    return "Name:     F A" + std::to_string(i) +
           "\r\nCompany:  \r\nAddress:  \r\n          Springfield, IL  \r\n" + country_line +
           "Phone #1: \r\nPhone #2: \r\nFax:      \r\nNotes: " + kUnderscores + "\r\n       " +
           kUnderscores + "\r\n       " + kUnderscores + "\r\n       " + kUnderscores +
           "\r\nBirthday:     /    \r\n";
  };
  EXPECT_EQ(ReadFile("out.txt"), block(1, "") + kSeparator + block(2, "") + kSeparator +
                                     block(3, "          usa\r\n") + kSeparator + "\f\r\n" +
                                     block(4, ""));
}

TEST_F(PrintoutTest, EmptyBookAsksNothing) {
  UseBookWith({});
  const std::string before = ScreenSnapshot();
  PrintAddressBook();
  EXPECT_EQ(ScreenSnapshot(), before);
  // No key is queued, so a question put to the user would have run out of input. The snapshot
  // alone would not tell, since the choice box restores the screen when it closes.
  EXPECT_EQ(screen->starved, 0);
  EXPECT_FALSE(FileThere("out.txt"));
}

TEST_F(PrintoutTest, ChoiceBoxScreen) {
  std::string shown;
  // Runs once the box is drawn and waits with no key queued. It copies the screen, supplies the
  // Escape that ends the wait, and removes itself so that it acts once.
  screen->on_idle = [&] {
    shown = ScreenSnapshot();
    screen->QueueKeys("\x1b");
    screen->on_idle = nullptr;
  };
  const std::string before = ScreenSnapshot();
  // 3 and 13 are the column and row of the top left corner. The box covers columns 3 to 57 and
  // rows 13 to 19; its drop shadow lies two columns to the right and one row down.
  const char answer = PrinterChoiceBox(3, 13, "Print to Printer #1, #2, or to a file?",
                                       "Hit \"1\" or \"2\" for printer, or \"F\" for file.",
                                       "LPT1:", "LPT2:", "File");
  EXPECT_EQ(answer, 27);
  EXPECT_EQ(ScreenSnapshot(), before);
  EXPECT_FALSE(BiosCursorHidden());

  auto text = [&](int row) { return SnapshotText(shown, 1, row, 60); };
  // Attributes: T top row, . body, F button face, S button shadow, s drop shadow, u untouched.
  auto map = [&](int row) {
    std::string m;
    for (int c = 1; c <= 60; ++c) {
      // A cell is two bytes, the character and then its attribute, hence the + 1.
      switch (static_cast<uint8_t>(shown[SnapshotOffset(c, row) + 1])) {
        case 0x40: m += 'T'; break;
        case 0x27: m += '.'; break;
        case 0x6F: m += 'F'; break;
        case 0x20: m += 'S'; break;
        case 0x07: m += 's'; break;
        case 0x1F: m += 'u'; break;
        default: m += '?';
      }
    }
    return m;
  };
  const std::string blank(60, ' ');
  const std::string expected_text[] = {
      blank,
      blank,
      std::string(10, ' ') + "Print to Printer #1, #2, or to a file?" + std::string(12, ' '),
      blank,
      Cp437("             LPT1: ▄       LPT2: ▄      File  ▄             "),
      Cp437("             ▀▀▀▀▀▀▀       ▀▀▀▀▀▀▀      ▀▀▀▀▀▀▀             "),
      blank,
      blank,
  };
  const std::string body = "uu" + std::string(55, '.') + "ssu";
  // The shadows of the buttons are half blocks in 0x20, black on the green of the body. The lower
  // half block right of a face and the upper ones beneath it together look like a shadow half a
  // cell high.
  const std::string expected_map[] = {
      "uu" + std::string(55, 'T') + "uuu",
      body,
      body,
      body,
      "uu..........FFFFFFFS......FFFFFFFS.....FFFFFFFS..........ssu",
      "uu...........SSSSSSS.......SSSSSSS......SSSSSSS..........ssu",
      body,
      "uuuu" + std::string(55, 's') + "u",
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(text(13 + i), expected_text[i]) << "row " << 13 + i;
    EXPECT_EQ(map(13 + i), expected_map[i]) << "row " << 13 + i;
  }
  // The help line is passed without a leading blank, and the box adds one on row 25: 44 characters
  // become the 45 compared.
  EXPECT_EQ(text(25).substr(0, 45), " Hit \"1\" or \"2\" for printer, or \"F\" for file.");
}

TEST_F(PrintoutTest, ChoiceBoxKeys) {
  // The keys are a std::string because the last case contains zero bytes. Its 11 bytes are four
  // plain keys, three extended keys of two bytes each, and the final 2 that answers.
  struct Case {
    std::string keys;
    char answer;
  } cases[] = {
      {"1", '1'},
      {"2", '2'},
      {"f", 'F'},
      {"F", 'F'},
      {"\x1b", 27},
      // Other keys go unanswered without a sound; an extended key whose scan code is "1"
      // (Alt+N), "2" (Alt+M) or "F" is no answer either.
      {std::string("x3 \r\0\x31\0\x32\0\x46\x32", 11), '2'},
  };
  for (const Case& c : cases) {
    screen->QueueKeys(c.keys);
    EXPECT_EQ(PrinterChoiceBox(3, 13, "?", "", "LPT1:", "LPT2:", "File"), c.answer) << c.keys;
    // Nothing may stay in the queue: had the box read only the zero of an extended key, its second
    // byte would have been taken for an answer.
    EXPECT_FALSE(KeyWaiting());
  }
  EXPECT_EQ(screen->bells, 0);
  EXPECT_EQ(screen->clicks, 0);
}

TEST_F(PrintoutTest, ChoiceBoxCaptionPadding) {
  // Six, five, four and three characters fill the seven-wide face; other lengths show a
  // blank face. Keys come from the captions.
  struct Case {
    const char* caption;
    const char* face;
  } cases[] = {{"ABCDEF", "ABCDEF "}, {"ABCDE", " ABCDE "}, {"ABCD", " ABCD  "},
               {"ABC", "  ABC  "},    {"AB", "       "},   {"ABCDEFG", "       "}};
  // The first button's face is the seven cells from column 13 on row 17. ABCDE, for example, gets
  // one blank on each side, while AB leaves all seven blank.
  for (const Case& c : cases) {
    std::string face;
    screen->on_idle = [&] {
      face = ScreenTextAt(13, 17, 7);
      screen->QueueKeys("\x1b");
      screen->on_idle = nullptr;
    };
    PrinterChoiceBox(3, 13, "?", "", c.caption, "LPT2:", "File");
    EXPECT_EQ(face, c.face) << c.caption;
  }
  // 9 is in none of these captions and is passed over; D is then accepted, which shows that the
  // answers are not fixed to 1, 2 and F.
  screen->QueueKeys("9D");
  EXPECT_EQ(PrinterChoiceBox(3, 13, "?", "", "AB", "ABCDEF", "Disk"), 'D');
}

TEST_F(PrintoutTest, EscapeEndsQuietly) {
  UseBookWith(NumberedBook(2));
  screen->QueueKeys("\x1b");
  PrintAddressBook();
  EXPECT_FALSE(FileThere("out.txt"));
  // The title is drawn before the question and stays after Escape, unlike with an empty book,
  // which leaves the screen as it was.
  EXPECT_EQ(ScreenTextAt(31, 1, 18), "Print Address Book");
}

TEST_F(PrintoutTest, PrinterRoutes) {
  const std::vector<ContactRecord> book = NumberedBook(2);
  const std::string expected = PrintBlock(book[0]) + kSeparator + PrintBlock(book[1]);
  // Printer 2 through a command, with its quotes and redirection left to the shell; printer 1
  // to a file that is replaced.
  UseBookWith(book, "LPT1=old.txt\r\nLPT2=|tr a-z A-Z | cat > 'piped out.txt'\r\n");
  // Far longer than two blocks, so leftovers would show if the file were overwritten without being
  // emptied first.
  WriteFile("old.txt", std::string(5000, 'x'));
  screen->QueueKeys("2");
  PrintAddressBook();
  std::string upper = expected;
  for (char& ch : upper) ch = UpperChar(ch);
  EXPECT_EQ(ReadFile("piped out.txt"), upper);
  screen->QueueKeys("1");
  PrintAddressBook();
  EXPECT_EQ(ReadFile("old.txt"), expected);

  // A missing LPT1 line and an LPT2 line with no value both give an empty route, the one that
  // leads to the system's queue.
  WriteFile("qvl.ini", "LPT2=\r\n");
  EXPECT_EQ(PrinterRoute(1), "");
  EXPECT_EQ(PrinterRoute(2), "");
}

// A record as a user may hold one: accented letters, a box character, and control codes typed
// as their glyphs (a note is byte 13, the same as a carriage return) or brought in by import.
ContactRecord AccentedContact() {
  // "Ren\x82" and "e" are separate literals because e is a hex digit and would otherwise become
  // part of the escape.
  ContactRecord r = Contact("00004", "M\x81ller", "Ren\x82" "e", "\rA\nB\fC\x01\x1b");
  SetShortText(r.City, "K\x94ln");
  SetShortText(r.Note1, "\xab \xe1 \xb0 \x7f");
  // The length is given because the text contains a zero byte. In UTF-8 output both that byte and
  // 255 appear as blanks.
  SetShortText(r.Note2, std::string("a\0b\xff", 4));
  return r;
}

// Control codes inside a field become glyphs while the line ends of the layout stay control codes:
// the company's byte 13 prints as a note, yet its line still ends in CR LF.
const std::string kAccentedUtf8 =
    "Name:     Renée Müller\r\n"
    "Company:  ♪A◙B♀C☺←\r\n"
    "Address:  \r\n"
    "          Köln, IL  \r\n"
    "Phone #1: \r\nPhone #2: \r\nFax:      \r\n"
    "Notes: ½ ß ░ ⌂\r\n"
    "       a b \r\n"
    "       " + kUnderscores + "\r\n"
    "       " + kUnderscores + "\r\n"
    "Birthday:     /    \r\n";

TEST_F(PrintoutTest, EachRouteGetsItsCharset) {
  // Three plain blocks first, so that the layout's own line ends and form feed are there too.
  std::vector<ContactRecord> book = NumberedBook(3);
  book.push_back(AccentedContact());
  std::string layout;
  for (int i = 0; i < 3; ++i) layout += PrintBlock(book[static_cast<size_t>(i)]) + kSeparator;
  layout += kFormFeed;
  const std::string stored = layout + PrintBlock(book[3]), utf8 = layout + kAccentedUtf8;
  // If both texts were equal, each case below would pass whichever charset was used.
  ASSERT_NE(stored, utf8);

  // By default the queue and a command get UTF-8, while a device file and a typed file name get
  // the stored bytes. LPT1CHARSET and LPT2CHARSET override this for their own printer, in either
  // case of letters, but do not affect a typed file.
  struct Case {
    const char* settings;
    const char* keys;
    const char* printed;  // the file the text reaches
    const std::string& expected;
  } cases[] = {
      {"", "1", "lp.job", utf8},  // the system's queue
      {"LPT2=|cat > piped.prn\r\n", "2", "piped.prn", utf8},
      {"LPT1=device.prn\r\n", "1", "device.prn", stored},
      {"LPT1CHARSET=utf-8\r\n", "Ffile.prn\r", "file.prn", stored},
      {"LPT1=|cat > piped.prn\r\nLPT1CHARSET=CP437\r\n", "1", "piped.prn", stored},
      {"LPT2=device.prn\r\nLPT2CHARSET=UTF-8\r\n", "2", "device.prn", utf8},
      {"LPT1=device.prn\r\nLPT2CHARSET=utf-8\r\n", "1", "device.prn", stored},
      // A charset not known keeps the route's own.
      {"LPT1CHARSET=latin1\r\n", "1", "lp.job", utf8},
      {"LPT1=device.prn\r\nLPT1CHARSET=utf8\r\n", "1", "device.prn", stored},
  };
  FakePrintQueue queue(dir);
  for (const Case& c : cases) {
    UseBookWith(book, std::string("NEXTNUMBER=5\r\n") + c.settings);
    screen->QueueKeys(c.keys);
    PrintAddressBook();
    EXPECT_EQ(ReadFile(c.printed), c.expected) << c.settings << c.keys;
    // Several cases share a destination, so a file left from one could hide that the next printed
    // nothing.
    std::remove(c.printed);
  }
}

TEST_F(PrintoutTest, FullRecordInThreeByteGlyphs) {
  // Every field at its capacity in a glyph three bytes long: the most a block can grow.
  ContactRecord r = ClearedRecord();
  // The length byte must be set after the fill, which overwrites it too. It becomes the field's
  // capacity, 20 for First.
  auto fill = [](auto& field) {
    field.bytes.fill(0xB0);
    field.bytes[0] = static_cast<uint8_t>(field.bytes.size() - 1);
  };
  fill(r.First), fill(r.Last), fill(r.Company), fill(r.Address1), fill(r.Address2);
  fill(r.City), fill(r.State), fill(r.Zip), fill(r.Country), fill(r.Phone1), fill(r.Phone2);
  fill(r.Fax), fill(r.Note1), fill(r.Note2), fill(r.Note3), fill(r.Note4), fill(r.BirthDate);
  fill(r.OtherDate);
  std::string expected;
  // 0xB0 is the light shade in CP437 and takes three bytes in UTF-8. Labels, blanks and line ends
  // remain single bytes.
  for (const char c : PrintBlock(r)) expected += c == '\xb0' ? std::string("░") : std::string(1, c);
  // Text already in the buffer must survive, since a block is appended to it.
  std::string block = "kept";
  AppendPrintBlock(block, r, PrintCharset::Utf8);
  EXPECT_EQ(block, "kept" + expected);
}

TEST_F(PrintoutTest, SystemQueueJobIsTitledByBook) {
  UseBookWith(NumberedBook(1), "NEXTNUMBER=2\r\n");
  FakePrintQueue queue(dir);
  const struct {
    const char* book;
    const char* title;
  } cases[] = {{kPersonalTitle, "Quorvel: Personal Records"},
               {kBusinessTitle, "Quorvel: Business Records"},
               {kMiscTitle, "Quorvel: Misc Records"}};
  for (const auto& c : cases) {
    // The title follows this variable, not the file that is open: the same qvl.db is printed all
    // three times.
    CurrentBookTitle = c.book;
    screen->QueueKeys("2");
    PrintAddressBook();
    EXPECT_EQ(ReadFile("lp.args"), std::string("2\n-t\n") + c.title + "\n");
  }
}

TEST_F(PrintoutTest, LargeBookThroughACommand) {
  // More than a pipe holds, so the command reads while the book is still being written.
  const std::vector<ContactRecord> book = NumberedBook(300);
  UseBookWith(book, "LPT1=|cat > piped.txt\r\n");
  screen->QueueKeys("1");
  PrintAddressBook();
  const std::string out = ReadFile("piped.txt");
  EXPECT_GT(out.size(), 100'000u);
  // Reading the file right after the call also shows that the command was waited for; otherwise
  // the last block could still be missing.
  EXPECT_EQ(out.substr(out.size() - PrintBlock(book[299]).size()), PrintBlock(book[299]));
}

// The reason in parentheses is the command's error output, with its lines joined by "; " and
// control codes shown as question marks. With no such output it is the exit status. The third
// command is killed by a signal, and its output is still preferred.
TEST_F(PrintoutTest, RefusedJobStopsWithTheCommandsReason) {
  struct Case {
    const char* settings;
    const char* location;
  } cases[] = {
      {"LPT1=|cat > /dev/null; echo 'lp: Error - Scheduler Not Responding' >&2; exit 1\r\n",
       "print LPT1. through |cat > /dev/null; echo 'lp: Error - Scheduler Not Responding' >&2; "
       "exit 1 (lp: Error - Scheduler Not Responding)"},
      {"LPT1=|cat > /dev/null; exit 3\r\n",
       "print LPT1. through |cat > /dev/null; exit 3 (exit status 3)"},
      {"LPT1=|cat > /dev/null; printf 'two\\nlines\\033[2J\\n' >&2; kill -9 $$\r\n",
       "(two; lines?[2J)"},
      {"LPT1=|no-such-print-command-here\r\n", "no-such-print-command-here: not found)"},
  };
  for (const Case& c : cases) {
    // The last command never reads its input, and 300 records are more than a pipe holds. The
    // write therefore fails midway, yet the error must still give the shell's message and not the
    // broken pipe.
    UseBookWith(NumberedBook(300), c.settings);
    const std::string book = ReadFile("qvl.db");
    ChildResult r = RunInChild([&] {
      screen->QueueKeys("1");
      PrintAddressBook();
    });
    EXPECT_EQ(r.exit_code, 160) << c.settings;
    EXPECT_EQ(r.err.rfind("Runtime error 160 at print LPT1. through |", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.location), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile("qvl.db"), book);
  }
}

TEST_F(PrintoutTest, FailingSystemQueue) {
  // lp with no scheduler to take the job (or no lp at all).
  UseBookWith(NumberedBook(1), "NEXTNUMBER=2\r\n");
  ChildResult r = RunInChild([&] {
    // Set inside the child, so the parent's environment and the later tests keep their own queue.
    setenv("CUPS_SERVER", (dir + "/no-scheduler.sock").c_str(), 1);
    screen->QueueKeys("1");
    PrintAddressBook();
  });
  EXPECT_EQ(r.exit_code, 160);
  EXPECT_EQ(r.err.rfind("Runtime error 160 at print LPT1. through |lp (", 0), 0u) << r.err;
  // The wording of the reason depends on the machine, so the test asks just for something between
  // the parentheses.
  EXPECT_GT(r.err.size(), std::string("Runtime error 160 at print LPT1. through |lp ()\n").size());
}

TEST_F(PrintoutTest, DestinationsThatCannotBeWritten) {
  mkdir("folder", 0755);
  // A leading ./ does not disguise a file named without it in the settings. misc.db does not
  // exist, yet it is refused because the settings name it as a book, and it must not be created.
  struct Case {
    const char* settings;
    const char* error;
  } cases[] = {
      {"LPT1=folder\r\n", "Runtime error 5 at create folder"},
      {"LPT1=no/such/dir/out.txt\r\n", "Runtime error 3 at create no/such/dir/out.txt"},
      // The printout reads these while it writes; printing over them would empty them first.
      {"LPT1=./qvl.db\r\n", "Runtime error 5 at create ./qvl.db (the book being printed)"},
      {"LPT1=qvl.ini\r\n", "Runtime error 5 at create qvl.ini (the settings file)"},
      // Nor may it land on the folder's other files.
      {"LPT1=./zips.db\r\n", "Runtime error 5 at create ./zips.db (the ZIP code database)"},
      {"BUSINESSFILE=qvlbus.db\r\nLPT1=qvlbus.db\r\n", "Runtime error 5 at create qvlbus.db (another book)"},
      {"MISCFILE=misc.db\r\nLPT1=misc.db\r\n", "Runtime error 5 at create misc.db (another book)"},
  };
  WriteFile("zips.db", "zips");
  WriteFile("qvlbus.db", "business");
  for (const Case& c : cases) {
    UseBookWith(NumberedBook(2), c.settings);
    // Read after UseBookWith, since the settings differ from case to case.
    const std::string book = ReadFile("qvl.db"), ini = ReadFile("qvl.ini");
    ChildResult r = RunInChild([&] {
      screen->QueueKeys("1");
      PrintAddressBook();
    });
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    EXPECT_EQ(ReadFile("qvl.db"), book);
    EXPECT_EQ(ReadFile("qvl.ini"), ini);
    EXPECT_EQ(ReadFile("zips.db"), "zips");
    EXPECT_EQ(ReadFile("qvlbus.db"), "business");
    EXPECT_FALSE(FileThere("misc.db"));
  }
}

TEST_F(PrintoutTest, EveryFileFailureStopsAndLeavesTheBook) {
  UseBookWith(NumberedBook(4));
  const std::string book = ReadFile("qvl.db");
  // Each pass makes the next file operation fail, so that every step of a printout gets its turn.
  // Once nth exceeds the number of operations, the child prints undisturbed and exits with 0,
  // which ends the loop.
  for (int nth = 1;; ++nth) {
    ChildResult r = RunInChild([&] {
      screen->QueueKeys("1");
      InjectFileFault(nth, ENOSPC);
      PrintAddressBook();
    });
    EXPECT_EQ(ReadFile("qvl.db"), book) << "fault at " << nth;
    if (r.exit_code == 0) break;
    EXPECT_EQ(r.err.rfind("Runtime error ", 0), 0u) << "fault at " << nth << ": " << r.err;
    // Keeps the loop from running forever if the child never succeeds.
    ASSERT_LT(nth, 100);
  }
}

}  // namespace

namespace {

class PrintToFileTest : public PrintoutTest {};

TEST_F(PrintToFileTest, TypedNameReplacesTheFile) {
  const std::vector<ContactRecord> book = NumberedBook(4);
  UseBookWith(book);
  WriteFile("book.txt", std::string(9000, 'x'));
  std::string help, prompt_row;
  // The f queued below answers the choice box, so the first wait without a key is the one at the
  // file name prompt.
  screen->on_idle = [&] {
    help = ScreenTextAt(1, 25, 31);
    // Three rows are joined so that the test does not depend on which of them holds the prompt.
    prompt_row = ScreenRowText(14) + ScreenRowText(15) + ScreenRowText(16);
    screen->QueueKeys("book.txt\r");
    screen->on_idle = nullptr;
  };
  screen->QueueKeys("f");
  PrintAddressBook();
  EXPECT_EQ(help, " Type a filename and hit enter.");
  EXPECT_NE(prompt_row.find("Filename to print to:"), std::string::npos);
  std::string expected;
  for (int i = 0; i < 4; ++i) {
    expected += PrintBlock(book[static_cast<size_t>(i)]);
    if (i < 3) expected += kSeparator;
    if (i == 2) expected += kFormFeed;
  }
  EXPECT_EQ(ReadFile("book.txt"), expected);
  EXPECT_FALSE(FileThere("out.txt"));
}

TEST_F(PrintToFileTest, EscapeOrEmptyNameWritesNothing) {
  UseBookWith(NumberedBook(2));
  for (const char* keys : {"F\x1b", "F\r"}) {
    screen->QueueKeys(keys);
    PrintAddressBook();
    // Leaving the prompt early must still take back every screen saved on the way; one left behind
    // would pile up with each cancelled printout.
    EXPECT_EQ(SavedScreenCount(), 0);
  }
  EXPECT_FALSE(FileThere("out.txt"));
}

// A typed name passes the same check as a printer's route. It has to come before the file is
// opened for writing, which would empty the book.
TEST_F(PrintToFileTest, TheBookItselfIsRefused) {
  UseBookWith(NumberedBook(2));
  const std::string book = ReadFile("qvl.db");
  ChildResult r = RunInChild([&] {
    screen->QueueKeys("Fqvl.db\r");
    PrintAddressBook();
  });
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.err.rfind("Runtime error 5 at create qvl.db (the book being printed)", 0), 0u) << r.err;
  EXPECT_EQ(ReadFile("qvl.db"), book);
}

}  // namespace

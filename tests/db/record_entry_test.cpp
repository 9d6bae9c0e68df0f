/*
 * Drives EditContactRecord with queued keys and checks the form it draws, the ContactRecord it
 * leaves and the files it uses. The fixture writes the settings file and a small ZIP database and
 * sets the clock before each test. Keys are either queued in full beforehand, as Edit does, or fed
 * from on_idle, which runs while the form waits and can look at the screen in the middle of an
 * edit. The form ends through its Ok or Cancel button: true means the fields were saved, false
 * that they were dropped. Whole screens are compared as two grids, one of characters and one of
 * colour letters.
 */
#include "db/record_entry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "lookup/zip_database.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"
#include "text/text_helpers.h"

namespace {

// The function keys are a zero byte and a scan code, so they need the explicit length 2; the
// others are single control characters. Ctrl+Z jumps to the ZIP field and Ctrl+Enter to the
// buttons, where an Enter still has to follow.
const std::string F1("\0\x3B", 2), F5("\0\x3F", 2);
const std::string CtrlEnter = "\x0a", CtrlZ = "\x1a", Esc = "\x1b";

// The entry screen of a new record, waiting in First on 12/19/93.
const char* const kNewRecordScreen[] = {
    "                          Record Entry/Update Screen",
    " Record # 00001                                          Contact Date: 12/19/93",
    "  First: ░░░░░░░░░░░░░░░░░░░░   Last: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Company: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Address1: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Address2: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  City: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙   State: ∙∙   Zip: ∙∙∙∙∙∙∙∙∙∙",
    "  Country: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Phone 1: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙  Phone 2: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Fax: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "────────────────────────────────────────────────────────────────────────────────",
    "  Note1: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Note2: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Note3: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Note4: ∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙",
    "",
    "  Birth date: ∙∙∙∙∙∙∙∙∙∙",
    "  Other date: ∙∙∙∙∙∙∙∙∙∙",
    "",
    "",
    "",
    "",
    "                       Ok    ▄                     Cancel  ▄",
    " F1 for Help        ▀▀▀▀▀▀▀▀▀▀                    ▀▀▀▀▀▀▀▀▀▀         F2 to Dial",
    " Hit Tab and Shift+Tab to move.  Hit Ctrl+Enter to Save or Cancel.",
};

// Its colours: T title bar, H help bar, L labels, c the heads and the line, . the form and its
// fields (both 0x47), B buttons, s button shadows.
const char* const kNewRecordColours[] = {
    "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT",
    ".cccccccccccccc..........................................cccccccccccccccccccccc.",
    "..LLLLLL........................LLLLL...........................................",
    "..LLLLLLLL......................................................................",
    "..LLLLLLLLL.....................................................................",
    "..LLLLLLLLL.....................................................................",
    "..LLLLL.............................LLLLLL......LLLL............................",
    "..LLLLLLLL......................................................................",
    "..LLLLLLLL............................LLLLLLLL..................................",
    "..LLLL..........................................................................",
    "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
    "..LLLLLL........................................................................",
    "..LLLLLL........................................................................",
    "..LLLLLL........................................................................",
    "..LLLLLL........................................................................",
    "................................................................................",
    "..LLLLLLLLLLL...................................................................",
    "..LLLLLLLLLLL...................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "................................................................................",
    "...................BBBBBBBBBBs...................BBBBBBBBBBs....................",
    "....................ssssssssss....................ssssssssss....................",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
};

// F1 in First: the help window over the same screen. w window, b band, t its title, d shadow.
const char* const kHelpScreen[] = {
    "                          Record Entry/Update Screen",
    " Record # 00001                                          Contact Date: 12/19/93",
    "  Fi                             Help                             ∙∙∙∙∙∙∙∙∙∙∙∙",
    "  Co                                                              ∙∙∙∙∙",
    "  Ad  Type in the information for the field you're on.            ∙∙∙∙∙∙",
    "  Ad  Hit Enter to move to the next field.  You can also use      ∙∙∙∙∙∙",
    "  Ci  Tab and Shift+Tab to change from field to field.",
    "  Co  Hit Ctrl+Enter to save the record, or Esc to cancel.",
    "  Ph  The bar at the bottom contains some brief instructions for  ∙∙∙∙∙∙",
    "  Fa  whatever your choices are at any point.",
    "────                                                              ──────────────",
    "  No  For the City, State and Zip Code fields, just enter the     ∙∙∙",
    "  No  Zip Code and the program will fill in the City and State    ∙∙∙",
    "  No  for you.  If the Zip Code was not found, it will make a     ∙∙∙",
    "  No  \"best quess\" and you can edit the City and State as needed. ∙∙∙",
    "",
    "  Bi  You can also hit the F2 key to dial the entry for Phone #1",
    "  Ot  if you have a modem and have used the \"Setup\" screen.",
    "",
    "      Press any key to exit Help.",
    "",
    "",
    "                       Ok    ▄                     Cancel  ▄",
    " F1 for Help        ▀▀▀▀▀▀▀▀▀▀                    ▀▀▀▀▀▀▀▀▀▀         F2 to Dial",
    " This bar contains helpful instructions.  Look to it for what to do next.",
};

// The window covers columns 5 to 66 and rows 3 to 21. Its shadow lies two columns to the right
// from row 4 on, and in row 22 from column 7. In row 11 the form's line stays visible on both
// sides of window and shadow.
const char* const kHelpColours[] = {
    "TTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT",
    ".cccccccccccccc..........................................cccccccccccccccccccccc.",
    "..LLbbbbbbbbbbbbbbbbbbbbbbbbbbbbttttttbbbbbbbbbbbbbbbbbbbbbbbbbbbb..............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "ccccwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwddcccccccccccc",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "..LLwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "....wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwdd............",
    "......dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd............",
    "...................BBBBBBBBBBs...................BBBBBBBBBBs....................",
    "....................ssssssssss....................ssssssssss....................",
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
};

// Taking a reference to an array of 25 makes a table with a missing or extra row fail to compile.
// With glyphs set, each row is converted to the screen's code page; colour letters are plain ASCII
// and are joined as they are.
std::string Joined(const char* const (&rows)[25], bool glyphs) {
  std::string text;
  for (int r = 0; r < 25; ++r) {
    if (r > 0) text += '\n';
    text += glyphs ? Cp437(rows[r]) : rows[r];
  }
  return text;
}

// Turns each cell's attribute into the letter used by the colour tables. Two attributes share d,
// because a shadow keeps the low three bits of what lies below it: 0x47 becomes 0x07 and 0x43, the
// heads and the line, becomes 0x03. An unexpected attribute becomes ?, which no table contains, so
// the comparison fails at that cell.
std::string ColourMap() {
  std::string map;
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) map += '\n';
    for (int column = 1; column <= 80; ++column) {
      switch (ScreenAttributeAt(column, row)) {
        case 0x30: map += 'T'; break;
        case 0x6F: map += 'H'; break;
        case 0x4F: map += 'L'; break;
        case 0x43: map += 'c'; break;
        case 0x47: map += '.'; break;
        case 0x74: map += 'B'; break;
        case 0x40: map += 's'; break;
        case 0x27: map += 'w'; break;
        case 0x37: map += 'b'; break;
        case 0x72: map += 't'; break;
        case 0x07:
        case 0x03: map += 'd'; break;
        default: map += '?';
      }
    }
  }
  return map;
}

struct Place {
  int32_t zip;
  const char* city;
  const char* state;
};
// In ascending ZIP order, with gaps wide enough that the nearest entry is never in doubt: 12340 is
// 5 away from 12345 and 2339 from 10001. The names are stored in capitals, while the tests expect
// the form to show them as "Chicago" or "Beverly Hills".
const Place kPlaces[] = {
    {10001, "NEW YORK", "NY"}, {12345, "SCHENECTADY", "NY"}, {60601, "CHICAGO", "IL"},
    {90210, "BEVERLY HILLS", "CA"},
};

void WriteZipsDb() {
  std::string bytes;
  for (const Place& p : kPlaces) {
    // The entries are written back to back with no header, each in the program's own encoding, so
    // the lookup reads the same bytes it would find in a real database.
    const ZipEntryBytes e = EncodeZipEntry(p.zip, p.city, p.state);
    bytes.append(reinterpret_cast<const char*>(e.data()), e.size());
  }
  WriteFile(kZipDatabaseName, bytes);
}

class RecordEntryTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    // This date is where the 12/19/93 in the expected screens comes from.
    screen->SetClock(1993, 12, 19, 10, 30, 0);
    // There is no nextnumber entry here, so the first new record is numbered 00001, and a test can
    // tell from the entry's absence that no number was given out.
    WriteFile("qvl.ini", "QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\n");
    WriteZipsDb();
  }

  // Runs the entry screen over keys, all of which it must take.
  bool Edit(ContactRecord& record, const std::string& keys) {
    // The keys are queued before the form opens, so it should never have to wait. The two checks
    // after the call catch a sequence that is too short or too long, which could otherwise end
    // with the right result for the wrong reason.
    screen->QueueKeys(keys);
    const bool ok = EditContactRecord(record);
    EXPECT_EQ(screen->starved, 0) << "the screen wanted more keys";
    EXPECT_FALSE(screen->KeysPending()) << "the screen ended before its keys";
    return ok;
  }
};

TEST_F(RecordEntryTest, NewRecordScreen) {
  // An empty record number and date are what make the form fill them in when it opens.
  ContactRecord record = ClearedRecord();
  int waits = 0;
  screen->on_idle = [&] {
    if (++waits > 1) return;
    EXPECT_EQ(ScreenText(), Joined(kNewRecordScreen, true));
    EXPECT_EQ(ColourMap(), Joined(kNewRecordColours, false));
    EXPECT_EQ(CursorColumn(), 10);
    EXPECT_EQ(CursorRow(), 3);
    // Esc moves to the Cancel button and Enter presses it. Later waits return at once without
    // adding keys, and the count after the call shows whether there were any.
    screen->QueueKeys(Esc + "\r");
  };
  EXPECT_FALSE(EditContactRecord(record));
  EXPECT_EQ(waits, 1);
  // The number and the date were given as the screen opened, and stay after Cancel.
  EXPECT_EQ(ShortText(record.RecordNo), "00001");
  EXPECT_EQ(ShortText(record.ContactDate), "12/19/93");
  // The counter has already moved from 1 to 2 although the record was cancelled, so the number
  // 00001 is not given out again.
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), 2);
  ContactRecord expected = ClearedRecord();
  SetShortText(expected.RecordNo, "00001");
  SetShortText(expected.ContactDate, "12/19/93");
  // Comparing whole records also covers bytes behind each field's length, which ShortText does not
  // show.
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

TEST_F(RecordEntryTest, KeptNumberAndDateAreShownNotReplaced) {
  ContactRecord record = ClearedRecord();
  SetShortText(record.RecordNo, "00042");
  SetShortText(record.ContactDate, "01/02/91");
  screen->on_idle = [this] {
    // The row is 80 cells: the number padded to 57, then 23 for the date and its last blank.
    EXPECT_EQ(ScreenRowText(2), PadRight(" Record # 00042", 57) + "Contact Date: 01/02/91 ");
    screen->QueueKeys(Esc + "\r");
    screen->on_idle = nullptr;
  };
  EXPECT_FALSE(EditContactRecord(record));
  // -1 means the entry is still missing: a record that already has a number does not use up a new
  // one.
  EXPECT_EQ(IniReadInteger("nextnumber", kIniFileName), -1);
}

TEST_F(RecordEntryTest, SavedFieldsAreWrittenBackInPlace) {
  ContactRecord record = ClearedRecord();
  SetShortText(record.Last, "Johnson");
  SetShortText(record.Zip, "10001");
  SetShortText(record.City, "Elsewhere");
  // Seven backspaces empty "Johnson" before "Li" is typed. The five later ones do the same for the
  // ZIP code 10001.
  const std::string clear7(7, '\b');
  // First, then Last shortened to Li, then the ZIP code changed: an existing ZIP code is edited
  // as text, so City stays.
  EXPECT_TRUE(Edit(record, "Ann\t" + clear7 + "Li" + CtrlZ + "\b\b\b\b\b90210" + CtrlEnter + "\r"));
  EXPECT_EQ(ShortText(record.First), "Ann");
  EXPECT_EQ(ShortText(record.Last), "Li");
  // Only the length and the new characters are written: the old tail stays behind them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Last.bytes.data()) + 3, 5), "hnson");
  EXPECT_EQ(ShortText(record.Zip), "90210");
  EXPECT_EQ(ShortText(record.City), "Elsewhere");
}

TEST_F(RecordEntryTest, CancelLeavesTheRecordAsItWas) {
  ContactRecord record = ClearedRecord();
  SetShortText(record.RecordNo, "00007");
  SetShortText(record.ContactDate, "03/04/92");
  SetShortText(record.First, "Ann");
  SetShortText(record.Note4, "note");
  const ContactRecord before = record;
  // Text goes into First, Last and a later field, then Ctrl+Enter reaches the buttons, Tab moves
  // from Ok to Cancel and Enter presses it. The record has to stay equal byte for byte, so typed
  // text may not reach it before Ok.
  EXPECT_FALSE(Edit(record, "xyz\tLee\t\tAcme" + CtrlEnter + "\t\r"));
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
}

// The ZIP field, reached with Ctrl+Z from First. When the ZIP field is left, the screen waits
// in the next field: its number, City, State and the ZIP code are read there.
TEST_F(RecordEntryTest, ZipFieldOutcomes) {
  struct Case {
    const char* what;
    std::string typed;
    // Fields are numbered in form order: 4 is Address1, 6 City, 8 the ZIP code and 9 Country. An
    // exact match passes over City and State to 9; a nearest match or an empty result stops at 6,
    // where the user can correct the names.
    int next_field;
    const char* zip;
    const char* city;
    const char* state;
  } cases[] = {
      {"found: City and State filled, on to Country", "12345\r", 9, "12345", "Schenectady", "NY"},
      {"the part before a dash is looked up", "12345-6789\r", 9, "12345-6789", "Schenectady",
       "NY"},
      {"not found: the nearest entry, on to City", "12340\r", 6, "12340", "Schenectady", "NY"},
      {"not a number: kept as typed, City and State untouched", "K1A 0B1\r", 9, "K1A 0B1",
       "Ottawa", "ON"},
      {"a trailing blank is not a number", "12345 \r", 9, "12345 ", "Ottawa", "ON"},
      {"0 empties City and State", "0\r", 6, "0", "", ""},
      {"Tab leaves like Enter", "60601\t", 9, "60601", "Chicago", "IL"},
      {"Shift+Tab after a nearest match leads to Address1", "90000" + std::string("\0\x0f", 2), 4,
       "90000", "Beverly Hills", "CA"},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    ResetFormEngineForTest();
    NoticeShown = true;
    ContactRecord record = ClearedRecord();
    // City and State start with values that no lookup here can produce, so a case expecting
    // "Ottawa" and "ON" proves that the lookup left them alone.
    SetShortText(record.City, "Ottawa");
    SetShortText(record.State, "ON");
    int next_field = 0;
    std::string city_cells, state_cells;
    // Runs once the typed keys are used up, when the form waits in the field after the ZIP code.
    // The cells have to be read here, before Ctrl+Enter and Enter save and close the form; the
    // handler then removes itself.
    screen->on_idle = [&] {
      next_field = FormContext.field_number;
      city_cells = ScreenTextAt(9, 7, 25);
      state_cells = ScreenTextAt(44, 7, 2);
      screen->QueueKeys(CtrlEnter + "\r");
      screen->on_idle = nullptr;
    };
    screen->QueueKeys(CtrlZ + c.typed);
    EXPECT_TRUE(EditContactRecord(record)) << c.what;
    EXPECT_EQ(next_field, c.next_field) << c.what;
    EXPECT_EQ(ShortText(record.Zip), c.zip) << c.what;
    EXPECT_EQ(ShortText(record.City), c.city) << c.what;
    EXPECT_EQ(ShortText(record.State), c.state) << c.what;
    // City and State show their values at once: over dots, or over the editor's filler in the
    // field now being edited.
    const std::string city = c.city, state = c.state;
    // The field being edited is filled with 0xb0, the others with 0xf9. "Schenectady" has 11
    // letters, so 14 filler cells follow it: 0xb0 if the form stopped in City, 0xf9 if it went on.
    // State is never the next field in these cases, so its blanks are dots.
    const char after_city = c.next_field == 6 ? '\xb0' : '\xf9';
    EXPECT_EQ(city_cells, city + std::string(25 - city.size(), after_city)) << c.what;
    EXPECT_EQ(state_cells, state + std::string(2 - state.size(), '\xf9')) << c.what;
  }
}

TEST_F(RecordEntryTest, EscInAnEmptyZipFieldGoesToCancel) {
  ContactRecord record = ClearedRecord();
  SetShortText(record.City, "Ottawa");
  // The first wait comes after Esc. The selected button has the attribute 0x21 instead of 0x74,
  // while field_number still names the ZIP field, so it alone does not tell that the form has
  // moved to the buttons.
  screen->on_idle = [this] {
    EXPECT_EQ(ScreenAttributeAt(50, 23), 0x21);  // Cancel selected
    EXPECT_EQ(FormContext.field_number, 8);
    screen->QueueKeys("\r");
    screen->on_idle = nullptr;
  };
  screen->QueueKeys(CtrlZ + "123" + Esc);
  EXPECT_FALSE(EditContactRecord(record));
  EXPECT_EQ(ShortText(record.City), "Ottawa");
  // The typed 123 is dropped with the field, and City still holds "Ottawa", so Esc did not start a
  // lookup.
  EXPECT_EQ(ShortLength(record.Zip), 0u);
}

// Coming back to a ZIP code that was looked up opens the plain editor: no second lookup.
TEST_F(RecordEntryTest, ZipLookupOnlyWhileTheFieldIsEmpty) {
  ContactRecord record = ClearedRecord();
  // 12340 is not in the database, so the form stops in City with "Schenectady" and the x is added
  // to it. Back in the ZIP field, 60601 replaces the code; a second lookup would have turned City
  // into "Chicago" and State into "IL".
  EXPECT_TRUE(Edit(record, CtrlZ + "12340\r" + "x" + CtrlZ + "\b\b\b\b\b60601\r" + CtrlEnter + "\r"));
  EXPECT_EQ(ShortText(record.Zip), "60601");
  EXPECT_EQ(ShortText(record.City), "Schenectadyx");
  EXPECT_EQ(ShortText(record.State), "NY");
}

// zips.db damaged after start-up: the lookup finds nothing, City and State come out empty, and
// the program goes on with its files as before.
TEST_F(RecordEntryTest, DamagedZipDatabase) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, as none of the lambdas captures anything.
    void (*damage)();
  } cases[] = {
      {"shorter than one entry", [] { WriteFile(kZipDatabaseName, "0123456789"); }},
      {"a folder in its place",
       [] {
         std::remove(kZipDatabaseName);
         mkdir(kZipDatabaseName, 0755);
       }},
      {"gone", [] { std::remove(kZipDatabaseName); }},
      {"a read that fails", [] { InjectFileFault(2, EIO, true); }},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    ResetFormEngineForTest();
    NoticeShown = true;
    // The folder case leaves a directory under the database's name, and WriteZipsDb could not
    // write a file there. For a regular file or a missing one rmdir fails and changes nothing.
    rmdir(kZipDatabaseName);
    WriteZipsDb();
    ContactRecord record = ClearedRecord();
    SetShortText(record.City, "Ottawa");
    SetShortText(record.State, "ON");
    // Two waits take part. In the first the form is open with an intact database, so the damage
    // meets the lookup and not the opening; then the handler replaces itself. The second comes
    // when the ZIP field has been left.
    screen->on_idle = [&] {
      // Waiting in the empty ZIP field: the damage comes now, before the lookup.
      c.damage();
      screen->QueueKeys("12345\r");
      screen->on_idle = [this] {
        // The injected fault must be gone before the form is saved and the settings are used, or
        // it would hit those file operations as well.
        ClearFileFaults();
        screen->QueueKeys(CtrlEnter + "\r");
        screen->on_idle = nullptr;
      };
    };
    screen->QueueKeys(CtrlZ);
    EXPECT_TRUE(EditContactRecord(record)) << c.what;
    EXPECT_EQ(ShortText(record.Zip), "12345") << c.what;
    // An empty City instead of "Ottawa" shows that the lookup ran and found nothing, unlike text
    // that is not a number, which leaves City as it was.
    EXPECT_EQ(ShortText(record.City), "") << c.what;
    EXPECT_EQ(ShortText(record.State), "") << c.what;
    // Nothing is left pending: the settings are read and written as ever.
    IniWriteInteger("probe", 5, kIniFileName);
    EXPECT_EQ(IniReadInteger("probe", kIniFileName), 5) << c.what;
  }
  rmdir(kZipDatabaseName);
}

TEST_F(RecordEntryTest, HelpWindowAndBackToTheSameCell) {
  // Connects F1 to the entry form's help; the other tests here do without it because they do not
  // press F1.
  AttachEntryHelp();
  ContactRecord record = ClearedRecord();
  std::string before_help;
  int waits = 0;
  // The number of waits tells which stage the form is in: 1 is the First field, 2 the open help
  // window, 3 the form after the window has closed. Each stage queues what leads to the next one.
  screen->on_idle = [&] {
    ++waits;
    if (waits == 1) {
      // In First after typing: F1.
      before_help = ScreenSnapshot();
      screen->QueueKeys(F1);
    } else if (waits == 2) {
      EXPECT_EQ(ScreenText(), Joined(kHelpScreen, true));
      EXPECT_EQ(ColourMap(), Joined(kHelpColours, false));
      // One saved screen while the window is open and none afterwards: the window puts back what
      // it covered and leaves nothing on the stack.
      EXPECT_EQ(SavedScreenCount(), 1);
      // An extended key closes it, both its bytes taken.
      screen->QueueKeys(F5);
    } else if (waits == 3) {
      EXPECT_EQ(ScreenSnapshot(), before_help);
      EXPECT_EQ(CursorColumn(), 10);
      EXPECT_EQ(CursorRow(), 3);
      EXPECT_EQ(SavedScreenCount(), 0);
      screen->QueueKeys("Ann" + CtrlEnter + "\r");
    }
  };
  EXPECT_TRUE(EditContactRecord(record));
  // A fourth wait would mean that some stage needed more keys than it was given.
  EXPECT_EQ(waits, 3);
  // The second byte of F5 is 0x3F, a question mark. Had the help window taken just the zero, First
  // would now read "?Ann".
  EXPECT_EQ(ShortText(record.First), "Ann");
  // Typed after the help, the text is in the field's colour.
  EXPECT_EQ(ScreenAttributeAt(10, 3), 0x47);
  EXPECT_EQ(screen->starved, 0);
}

}  // namespace

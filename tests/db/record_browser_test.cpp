/*
 * Runs BrowseRecordList over list files the tests write themselves and judges it by the text
 * screen, the result code and the returned line. While the browser waits for a key it calls
 * on_idle; the fixture's Browse uses that moment to record the screen and the count of lines read,
 * then queues one more key. Entry 0 of each record is therefore the opening page, and entry i + 1
 * is the state after key i. The list has to be on disk before the browser starts. Tests that need
 * other probes, a damaged list or a child process install their own on_idle instead of calling
 * Browse.
 */
#include "db/record_browser.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "platform/dos_file.h"
#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"
#include "text/text_helpers.h"

namespace {

// Extended keys are two bytes, a zero and then a scan code. The explicit length 2 keeps the zero,
// which a plain string constructor would take as the end of the text.
const std::string kHome("\0\x47", 2), kEnd("\0\x4f", 2), kPgUp("\0\x49", 2),
    kPgDn("\0\x51", 2), kUp("\0\x48", 2), kDown("\0\x50", 2), kF1("\0\x3b", 2),
    kF2("\0\x3c", 2), kLeft("\0\x4b", 2), kEsc("\x1b"), kEnter("\r");

// One list line on disk is 81 bytes: a length byte, then 80 characters padded with blanks. "Adams,
// Al" gives 9, the nine letters and 71 blanks. Text longer than 80 characters would make the
// record longer than 81 and shift the lines after it.
std::string ListRecordBytes(const std::string& text) {
  std::string record(81, ' ');
  record[0] = static_cast<char>(text.size());
  record.replace(1, text.size(), text);
  return record;
}

void WriteList(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += ListRecordBytes(line);
  WriteFile(kListFileName, bytes);
}

std::string Numbered(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "Line %06d", i);
  return text;
}

// Lines "Line 000001" to n, written straight to the file, however many.
void WriteNumberedList(int n) {
  FILE* f = std::fopen(kListFileName, "wb");
  // The temporary string lives until the end of the full expression, so data() is still valid
  // while fwrite copies it. Writing line by line avoids holding the 8.1 MB of the 100000-line list
  // in memory.
  for (int i = 1; i <= n; ++i) std::fwrite(ListRecordBytes(Numbered(i)).data(), 1, 81, f);
  std::fclose(f);
}

std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), key);
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int LineNumberAt(int row) {
  const std::string text = ScreenTextAt(4, row, 11);
  return text.rfind("Line ", 0) == 0 ? std::stoi(text.substr(5)) : 0;
}

// What the window shows while the browser waits.
struct View {
  int top = 0, cur = 0, thumb_row = 0;
  bool whole_page = false;  // every row shows the line that follows the row above
  bool operator==(const View&) const = default;
};
// Lives in the same namespace as View so that the test macros find it when they print a mismatch.
std::ostream& operator<<(std::ostream& os, const View& v) {
  return os << "{top " << v.top << " cur " << v.cur << " thumb " << v.thumb_row
            << (v.whole_page ? "" : " broken page") << "}";
}

// Rebuilds the browser's state from cells alone. The list fills rows 6 to 20, the highlight is
// 0x74 at both ends of a row, and the thumb is character 178 on the track in rows 5 to 19. The
// page counts as whole with exactly one highlighted row and consecutive numbers from the top; rows
// past line n must be empty, so a one-line list expects 1 in row 6 and 0 in row 7.
View CurrentView(int n) {
  View v;
  v.top = LineNumberAt(6);
  int highlighted = 0;
  for (int row = 6; row <= 20; ++row)
    if (ScreenAttributeAt(4, row) == 0x74 && ScreenAttributeAt(75, row) == 0x74) {
      v.cur = LineNumberAt(row);
      ++highlighted;
    }
  for (int row = 5; row <= 19; ++row)
    if (ScreenCharAt(76, row) == 178) v.thumb_row = row;
  v.whole_page = highlighted == 1;
  for (int row = 6; row <= 20; ++row) {
    const int expected = v.top + row - 6 <= n ? v.top + row - 6 : 0;
    if (LineNumberAt(row) != expected) v.whole_page = false;
  }
  return v;
}

// Sets whole_page, so comparing with an expected View also demands an unbroken page.
View At(int top, int cur, int thumb_row) { return View{top, cur, thumb_row, true}; }

class RecordBrowserTest : public QvlTest {
 protected:
  // Browses a list of n lines with one key given at each wait (Esc once they run out).
  void Browse(int n, const std::vector<std::string>& keys) {
    size_t next = 0;
    // next and n are captured by value, since the handler stays installed in screen after Browse
    // has returned. mutable lets the stored copy advance its own next from one wait to the
    // following one.
    screen->on_idle = [this, keys, next, n]() mutable {
      views.push_back(CurrentView(n));
      screens.push_back(ScreenText());
      reads.push_back(ListLinesRead());
      if (next < keys.size()) screen->QueueKeys(keys[next++]);
    };
    BrowseRecordList(line, result);
  }
  std::vector<View> views;
  std::vector<std::string> screens;
  std::vector<int64_t> reads;
  // Neither starting value is one the browser is expected to return, so an output it did not write
  // shows up as "unchanged" or 99.
  std::string line = "unchanged";
  int32_t result = 99;
};

TEST_F(RecordBrowserTest, WindowOfATwentyLineList) {
  WriteNumberedList(20);
  Browse(20, {});
  ASSERT_EQ(screens.size(), 1u);
  std::string rule;
  for (int i = 0; i < 72; ++i) rule += "─";
  // Each rule character takes three bytes in UTF-8, so 32 * 3 bytes are 32 cells; with the eight
  // cells of " Select " they fill the 72 between the corners. The two leading newlines put the
  // frame's top in row 3.
  std::string expected = "\n\n  ┌" + rule.substr(0, 32 * 3) + " Select " + rule.substr(0, 32 * 3) +
                         "┐\n  │Name                                       City              St"
                         "         ▲\n  │" + rule + "░\n";
  for (int i = 1; i <= 15; ++i)
    expected += "  │" + PadRight(Numbered(i), 72) + (i == 1 ? "▓" : i == 15 ? "▼" : "░") + "\n";
  expected += "  ├" + rule + "┤\n  │ [ Esc = Quit ]" + std::string(57, ' ') + "│\n  └" + rule + "┘\n\n";
  expected += " Select a record using ↑↓ keys and hit [Enter].";
  EXPECT_EQ(screens[0], Cp437(expected));

}

TEST_F(RecordBrowserTest, WindowColoursAndShadow) {
  WriteNumberedList(20);
  uint8_t* b = VideoBuffer();
  // Attributes sit at the odd offsets, after their characters. Filling them with 0x1E beforehand
  // shows which cells the window touched: a shadowed cell keeps the low three bits, 0x06, and a
  // cell outside stays 0x1E.
  for (int i = 0; i < kScreenBytes; i += 2) b[i + 1] = 0x1E;
  struct Probe {
    int column, row;
    uint8_t attribute;
  } const probes[] = {
      {3, 3, 0x47},  {36, 3, 0x74}, {43, 3, 0x74}, {44, 3, 0x47},  {4, 4, 0x4A},
      {66, 4, 0x4A}, {67, 4, 0x47}, {76, 4, 0x74}, {76, 5, 0x47},  {4, 6, 0x74},
      {75, 6, 0x74}, {4, 7, 0x47},  {76, 6, 0x47}, {76, 20, 0x74}, {4, 22, 0x6F},
      {75, 22, 0x6F}, {76, 22, 0x47},
      // The shadow clears the background bits two columns right and one row below.
      {77, 4, 0x06}, {78, 23, 0x06}, {5, 24, 0x06}, {78, 24, 0x06},
      {77, 3, 0x1E}, {79, 10, 0x1E}, {4, 24, 0x1E}, {79, 24, 0x1E}};
  std::vector<uint8_t> seen;
  screen->on_idle = [&] {
    for (const Probe& p : probes) seen.push_back(ScreenAttributeAt(p.column, p.row));
  };
  BrowseRecordList(line, result);
  ASSERT_EQ(seen.size(), std::size(probes));
  for (size_t i = 0; i < std::size(probes); ++i)
    EXPECT_EQ(seen[i], probes[i].attribute) << probes[i].column << "," << probes[i].row;
}

TEST_F(RecordBrowserTest, KeyTable) {
  struct Case {
    int n;
    std::vector<std::string> keys;
    View expected;
  };
  const Case cases[] = {
      {1, {}, At(1, 1, 19)},
      {1, {kDown, kUp, kPgDn, kPgUp, kHome, kEnd}, At(1, 1, 19)},
      {15, {kEnd}, At(1, 15, 19)},
      {15, {kPgDn}, At(1, 15, 19)},
      {15, {kEnd, kPgUp}, At(1, 1, 6)},
      {20, {kEnd}, At(6, 20, 19)},
      {20, {kEnd, kPgUp}, At(1, 1, 6)},
      {20, {kPgDn}, At(6, 20, 19)},
      {20, Repeat(kDown, 14), At(1, 15, 16)},
      {20, Repeat(kDown, 15), At(2, 16, 16)},  // the bottom row scrolls
      {20, {kEnd, kDown}, At(6, 20, 19)},
      {20, {kUp}, At(1, 1, 6)},
      {20, Repeat(kDown, 15) + Repeat(kUp, 15), At(1, 1, 6)},
      {270, {}, At(1, 1, 5)},
      {270, {kEnd}, At(256, 270, 19)},
      {270, {kEnd, kUp}, At(256, 269, 19)},
      {270, {kEnd, kHome}, At(1, 1, 5)},
      {270, {kPgDn}, At(16, 30, 7)},
      {270, {kPgDn, kPgUp}, At(1, 1, 5)},
      {270, {kPgDn, kPgDn, kPgUp}, At(16, 16, 6)},
      {270, {kEnd, kPgUp}, At(241, 241, 17)},
      {270, Repeat(kPgDn, 18), At(256, 270, 19)},
      {270, {kEnd, kPgUp, kPgDn}, At(256, 270, 19)},
      {100, Repeat(kDown, 49), At(36, 50, 12)},
      {100, {kEnd}, At(86, 100, 19)},
      {270, {kLeft, kF1.substr(0, 1) + "\x44"}, At(1, 1, 5)},  // keys outside the table
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    views.clear();
    WriteNumberedList(c.n);
    Browse(c.n, c.keys);
    ASSERT_EQ(views.size(), c.keys.size() + 1);
    for (const View& v : views) EXPECT_TRUE(v.whole_page) << c.n << " lines: " << v;
    EXPECT_EQ(views.back(), c.expected) << c.n << " lines, " << c.keys.size() << " keys";
    EXPECT_EQ(result, 0);
  }
}

TEST_F(RecordBrowserTest, TypeAheadComparesOneColumnPerKey) {
  WriteList({"Adams, Al", "Smith, Bo", "Snow, Cy", "Summers, Di", "smythe, Ed"});
  struct Step {
    std::string key;
    int cur;
    int clicks;
  };
  // Each step gives the line highlighted and the total clicks after its key. A match is sought
  // from the current line on, in one column: after "s" and "M" on Smith, "y" looks at third
  // characters, passes i, o and m, and stops at smythe. After a restart the search begins at the
  // first line again, which is why "s" goes from 4 back to 2.
  const Step steps[] = {
      {"s", 2, 0},  // first S
      {"m", 2, 0},  // second character m: Smith itself
      {"x", 2, 1},  // nothing: click, and the next key starts at the first character again
      {"a", 1, 1},
      {kHome, 1, 1},
      {"S", 2, 1},
      {"n", 3, 1},  // from Smith on, the first second-character n
      {"O", 3, 1},
      {"w", 3, 1},
      {",", 3, 1},
      {kDown, 4, 1},  // a cursor key starts the search over
      {"s", 2, 1},
      {"M", 2, 1},
      {"y", 5, 1},  // lower-case lines compare in upper case
  };
  std::vector<int> curs, clicks;
  size_t next = 0;
  screen->on_idle = [&] {
    // Five lines fit on one page that never scrolls, so row - 5 is the line number. No highlight,
    // or two, would add the wrong number of entries and fail the size check below.
    for (int row = 6; row <= 10; ++row)
      if (ScreenAttributeAt(4, row) == 0x74) curs.push_back(row - 5);
    clicks.push_back(screen->clicks);
    if (next < std::size(steps)) screen->QueueKeys(steps[next++].key);
  };
  BrowseRecordList(line, result);
  ASSERT_EQ(curs.size(), std::size(steps) + 1);
  for (size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(curs[i + 1], steps[i].cur) << "after key " << i << " '" << steps[i].key << "'";
    EXPECT_EQ(clicks[i + 1], steps[i].clicks) << "after key " << i;
  }
}

TEST_F(RecordBrowserTest, ResultsAndTheScreenLeftBehind) {
  struct Case {
    std::vector<std::string> keys;
    int32_t result;
    std::string line;
  };
  const Case cases[] = {
      {{kEsc}, 0, ""},
      {{kDown, kEnter}, 2, Numbered(2)},
      {{kF1}, -1, Numbered(1)},
      {{kEnd, kF2}, -2, Numbered(20)},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    WriteNumberedList(20);
    ClearScreen();
    CurrentAttribute = 0x1E;
    MoveCursor(7, 9);
    const std::string before = ScreenText();
    Browse(20, c.keys);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(ScreenText(), before);
    EXPECT_EQ(SavedScreenCount(), 0);
    EXPECT_FALSE(BiosCursorHidden());
    EXPECT_EQ(CursorColumn() * 100 + CursorRow(), 709);
  }
}

TEST_F(RecordBrowserTest, EmptyListDrawsNothing) {
  WriteFile(kListFileName, "");
  const std::string before = ScreenText();
  Browse(0, {});
  EXPECT_TRUE(views.empty());
  // The same code as F1, but here the line is left untouched, and no view means the browser never
  // waited for a key.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(line, "unchanged");
  EXPECT_EQ(ScreenText(), before);
  EXPECT_FALSE(BiosCursorHidden());
}

// Only lines that come into view are read: moving the highlight within the page reads none.
TEST_F(RecordBrowserTest, ReadsOnlyTheLinesDrawn) {
  WriteNumberedList(100);
  const std::vector<std::string> keys =
      Repeat(kDown, 14) + std::vector<std::string>{kDown, kHome, kHome, kEnd, kLeft, "Q"} +
      Repeat(kUp, 14) + std::vector<std::string>{kUp, kPgUp, kEnter};
  Browse(100, keys);
  std::vector<int64_t> per_key;
  // Differences between successive waits give the reads caused by each key. Enter ends the browser
  // without another wait, so its single read is checked separately below.
  for (size_t i = 1; i < reads.size(); ++i) per_key.push_back(reads[i] - reads[i - 1]);
  std::vector<int64_t> expected = std::vector<int64_t>(14, 0);
  // Down scrolls: 1; Home back one line: 1; Home again: 0; End: a new page; Left: 0; "Q" finds
  // no line, after reading all 100.
  for (int64_t n : {1, 1, 0, 15, 0, 100}) expected.push_back(n);
  for (int i = 0; i < 14; ++i) expected.push_back(0);
  expected.push_back(1);   // Up off the page's top
  expected.push_back(15);  // PgUp from line 85 to line 70
  EXPECT_EQ(reads.front(), 15);
  EXPECT_EQ(per_key, expected);
  EXPECT_EQ(ListLinesRead() - reads.back(), 1);  // Enter reads its line
  EXPECT_EQ(result, 70);
}

TEST_F(RecordBrowserTest, LineNumbersBeyondSixteenBits) {
  WriteNumberedList(100000);
  Browse(100000, {kEnd, kHome, "L", "i", "n", "e", " ", "0", "7", kEnter});
  EXPECT_EQ(views[1], At(99986, 100000, 19));
  EXPECT_EQ(views[2], At(1, 1, 5));
  EXPECT_EQ(views[9], At(70000, 70000, 15));
  EXPECT_EQ(result, 70000);
  EXPECT_EQ(line, Numbered(70000));
}

TEST_F(RecordBrowserTest, HostileListBytesAreShownNotObeyed) {
  std::string hostile(81, '\0');
  // Length 255 has to be cut to the 80 characters a record holds. The bytes alternate between 27
  // and 7, escape and bell, so a screen that acted on them would ring or lose cells.
  hostile[0] = static_cast<char>(255);  // a length above the line's capacity
  for (size_t i = 1; i <= 80; ++i) hostile[i] = static_cast<char>(i % 2 ? 27 : 7);
  hostile[80] = static_cast<char>(255);
  WriteFile(kListFileName, ListRecordBytes("Adams, Al") + hostile + "partial line");
  std::vector<std::string> rows;
  const std::vector<std::string> keys = {kEnd, kEnter};
  size_t next = 0;
  screen->on_idle = [&] {
    rows.push_back(ScreenTextAt(4, 7, 73));
    if (next < keys.size()) screen->QueueKeys(keys[next++]);
  };
  BrowseRecordList(line, result);
  EXPECT_EQ(result, 2);  // the partial line is no line
  EXPECT_EQ(line, hostile.substr(1));
  EXPECT_EQ(screen->bells, 0);
  // The row holds the line's first 72 bytes as they are, and the track stands beside them.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], hostile.substr(1, 72) + "\xb0");
}

TEST_F(RecordBrowserTest, AListThatVanishesStopsTheProgram) {
  WriteNumberedList(40);
  ChildResult r = RunInChild([this] {
    screen->on_idle = [this] {
      // The first page is already drawn, so it is PgDn that has to open the list again and fail
      // with error 2, the DOS code for file not found.
      std::remove(kListFileName);
      screen->QueueKeys(kPgDn);
    };
    BrowseRecordList(line, result);
  });
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.err.rfind("Runtime error 2 at ", 0), 0u) << r.err;
}

// A list line that cannot be read stops the program; it is never shown as an empty line.
TEST_F(RecordBrowserTest, AReadThatFailsStopsTheProgram) {
  struct Case {
    const char* what;
    std::string key;
    int nth;  // the read among the key's file operations: open, fstat, (lseek,) read
  } const cases[] = {
      {"a new page", kPgDn, 4},
      {"the picked line", kEnter, 3},
      {"the type-ahead", "Q", 3},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    WriteNumberedList(40);
    ChildResult r = RunInChild([this, &c] {
      screen->on_idle = [this, &c] {
        screen->on_idle = nullptr;
        ClearFileFaults();
        InjectFileFault(c.nth, EIO);
        screen->QueueKeys(c.key);
      };
      BrowseRecordList(line, result);
    });
    EXPECT_EQ(r.exit_code, 100) << c.what << ": " << r.err;
    EXPECT_EQ(r.err.rfind("Runtime error 100 at ", 0), 0u) << c.what << ": " << r.err;
  }
}

}  // namespace

#include "db/record_browser.h"

#include <cstdint>

#include "db/contact_record.h"
#include "platform/dos_file.h"
#include "platform/text_screen.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

constexpr uint8_t kFrameAttribute = 0x47;
constexpr uint8_t kHighlightAttribute = 0x74;
constexpr uint8_t kHeaderAttribute = 0x4A;
constexpr uint8_t kBottomAttribute = 0x6F;
constexpr int kPageRows = 15;
constexpr uint8_t kTrack = 176, kThumb = 178, kUpArrow = 30, kDownArrow = 31;

int64_t lines_read = 0;

// One call's state. Line numbers are 32-bit throughout, so a list of any length that fits the
// file browses and picks the right lines.
struct Browser {
  int x, y, w;
  std::string file;
  int32_t n = 0;    // lines in the list
  int32_t top = 1;  // line in the first row of the window
  int32_t cur = 1;  // highlighted line
  int32_t pos = 1;  // character the type-ahead compares next
};

// Opens the list file for reading its lines in order from line `first` on.
void OpenListAt(DosFile& f, const std::string& file, int32_t first) {
  FileOpenRead(f, file, kListRecordSize);
  if (first > 1) FileSeekRecord(f, int64_t{first} - 1);
}

// The next line of the open list file as stored: length, then 80 characters. A line past the
// file's end is empty; a read that fails stops the program like any other file operation.
void NextLine(DosFile& f, ListRecord& out) {
  ++lines_read;
  if (!FileEof(f)) {
    FileReadRecord(f, out.data());
    return;
  }
  out.fill(' ');
  out[0] = 0;
}

// What a row of the window shows of a line: its text, cut or filled to the inner width. A
// damaged length byte shows no more than the 80 characters the line has.
std::string RowText(const Browser& b, const ListRecord& line) {
  return PadRight(ListRecordText(line), b.w - 2);
}

// Row 1 to 15 of the list area on the screen.
int ScreenRow(const Browser& b, int row) { return b.y + row; }

// Lines first..last drawn in their rows, the file opened once for them.
void DrawLines(const Browser& b, int32_t first, int32_t last) {
  if (first > last) return;
  DosFile f;
  OpenListAt(f, b.file, first);
  ListRecord line;
  for (int32_t i = first; i <= last; ++i) {
    NextLine(f, line);
    WriteCells(b.x + 1, ScreenRow(b, i - b.top + 1), RowText(b, line), kFrameAttribute);
  }
  FileClose(f);
}

int32_t LastShown(const Browser& b) {
  const int32_t last = b.top + kPageRows - 1;
  return last < b.n ? last : b.n;
}

// The row's cells take the attribute: the line on the screen is the line in the file, so
// moving the highlight reads nothing.
void PaintRow(const Browser& b, int32_t line, uint8_t attribute) {
  const int row = ScreenRow(b, line - b.top + 1);
  for (int column = b.x + 1; column <= b.x + b.w - 2; ++column) ScreenCell(column, row)[1] = attribute;
}

// Shows the page that starts at new_top. Lines already on the screen are scrolled into their
// new rows instead of being read again; only the rows that come free are read.
void ShowPage(Browser& b, int32_t new_top) {
  const int32_t shift = new_top - b.top;
  const int left = b.x + 1, right = b.x + b.w - 2;
  const int first_row = ScreenRow(b, 1), last_row = ScreenRow(b, kPageRows);
  b.top = new_top;
  if (shift == 0) return;
  if (shift > -kPageRows && shift < kPageRows) {
    const int steps = shift > 0 ? shift : -shift;
    for (int i = 0; i < steps; ++i)
      ScrollBlock(left, first_row, right, last_row,
                  shift > 0 ? ScrollDirection::Up : ScrollDirection::Down);
    if (shift > 0)
      DrawLines(b, LastShown(b) - shift + 1, LastShown(b));
    else
      DrawLines(b, b.top, b.top - shift - 1);
    return;
  }
  const std::string blanks(static_cast<size_t>(right - left + 1), ' ');
  for (int row = first_row; row <= last_row; ++row) WriteCells(left, row, blanks, kFrameAttribute);
  DrawLines(b, b.top, LastShown(b));
}

void PutCell(int column, int row, uint8_t character, uint8_t attribute) {
  WriteCells(column, row, std::string(1, static_cast<char>(character)), attribute);
}

void DrawFrame(const Browser& b, const std::string& header, const std::string& bottom_text) {
  const int x = b.x, y = b.y, inner = b.w - 2, track = b.x + b.w - 1;
  auto line = [&](int row, uint8_t left, uint8_t middle, uint8_t right) {
    PutCell(x, row, left, kFrameAttribute);
    WriteCells(x + 1, row, std::string(static_cast<size_t>(inner), static_cast<char>(middle)),
               kFrameAttribute);
    PutCell(track, row, right, kFrameAttribute);
  };
  line(y - 2, 218, 196, 191);
  WriteCells(x + b.w / 2 - 4, y - 2, " Select ", kHighlightAttribute);
  for (int row = y - 1; row <= y + kPageRows; ++row) line(row, 179, ' ', kTrack);
  WriteCells(x + 1, y - 1, header.substr(0, static_cast<size_t>(inner)), kHeaderAttribute);
  PutCell(track, y - 1, kUpArrow, kHighlightAttribute);
  WriteCells(x + 1, y, std::string(static_cast<size_t>(inner), static_cast<char>(196)),
             kFrameAttribute);
  PutCell(track, y + kPageRows, kDownArrow, kHighlightAttribute);
  line(y + 16, 195, 196, 180);
  line(y + 17, 179, ' ', 179);
  WriteCells(x + 1, y + 17, bottom_text.substr(0, static_cast<size_t>(inner)), kBottomAttribute);
  line(y + 18, 192, 196, 217);
  DrawShadow(x, y - 2, b.w, 21);
}

// The thumb's row below the rule: cur / n of 14 rows, halves going up.
int ThumbOffset(const Browser& b) {
  return static_cast<int>((int64_t{b.cur} * 28 + b.n) / (int64_t{b.n} * 2));
}

int32_t CountLines(const std::string& file) {
  DosFile f;
  FileOpenRead(f, file, kListRecordSize);
  const int64_t n = FileSizeRecords(f);
  FileClose(f);
  // A list file beyond two thousand million lines shows its first ones.
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

std::string ReadOneLine(const Browser& b, int32_t number) {
  DosFile f;
  OpenListAt(f, b.file, number);
  ListRecord line;
  NextLine(f, line);
  FileClose(f);
  return ListRecordText(line);
}

uint8_t UpperByte(uint8_t c) { return static_cast<uint8_t>(UpperChar(static_cast<char>(c))); }

// Compares the typed character with one column of each line from the start line on; a match
// moves the highlight there and the next key compares the next column.
void TypeAhead(Browser& b, uint8_t typed) {
  typed = UpperByte(typed);
  int32_t found = 0;
  // A line has 80 characters; no column past them can match.
  if (b.pos <= 80) {
    const int32_t start = b.pos == 1 ? 1 : b.cur;
    DosFile f;
    OpenListAt(f, b.file, start);
    ListRecord line;
    for (int32_t m = start; m <= b.n && found == 0; ++m) {
      NextLine(f, line);
      if (UpperByte(line[static_cast<size_t>(b.pos)]) == typed) found = m;
    }
    FileClose(f);
  }
  if (found == 0) {
    Click();
    b.pos = 1;
    return;
  }
  ++b.pos;
  b.cur = found;
  int32_t new_top = found;
  if (b.n < new_top + 14) new_top = b.n > kPageRows ? b.n - 14 : 1;
  ShowPage(b, new_top);
}

// Handles one key; true when it ends the browser.
bool HandleKey(Browser& b, uint16_t key, std::string& line, int32_t& result) {
  switch (key) {
    case KeyHome:
      b.pos = 1;
      b.cur = 1;
      ShowPage(b, 1);
      return false;
    case KeyEnd:
      b.pos = 1;
      b.cur = b.n;
      ShowPage(b, b.n >= kPageRows ? b.n - 14 : 1);
      return false;
    case KeyPgDn: {
      b.pos = 1;
      int32_t top = b.top + kPageRows;
      if (b.n < top + kPageRows) top = b.n - 14;
      if (b.n <= kPageRows) top = 1;
      if (top < 1) top = 1;
      b.cur = top + 14 < b.n ? top + 14 : b.n;
      ShowPage(b, top);
      return false;
    }
    case KeyPgUp:
      b.pos = 1;
      b.cur = b.top > kPageRows ? b.top - kPageRows : 1;
      ShowPage(b, b.cur);
      return false;
    case KeyDown:
      b.pos = 1;
      if (b.cur < b.n) ++b.cur;
      if (b.cur > b.top + 14) ShowPage(b, b.top + 1);
      return false;
    case KeyUp:
      b.pos = 1;
      if (b.cur > 1) --b.cur;
      if (b.cur < b.top) ShowPage(b, b.top - 1);
      return false;
    case KeyEsc:
      result = 0;
      line.clear();
      return true;
    case KeyEnter:
      result = b.cur;
      line = ReadOneLine(b, b.cur);
      return true;
    case KeyF1:
    case KeyF2:
      result = key == KeyF1 ? -1 : -2;
      line = ReadOneLine(b, b.cur);
      return true;
    default:
      // Extended keys the table does not name do nothing: their scan codes are no letters.
      if ((key & 0xFF00) == 0xFF00) TypeAhead(b, static_cast<uint8_t>(key & 0xFF));
      return false;
  }
}

}  // namespace

void BrowseList(uint8_t x, uint8_t y, uint8_t w, const std::string& list_file,
                const std::string& help_text, const std::string& header,
                const std::string& bottom_text, std::string& line, int32_t& result) {
  CursorOff();
  CurrentAttribute = kHighlightAttribute;
  SaveScreen();
  ShowHelpBar(help_text);
  Browser b{x, y, w, list_file};
  b.n = CountLines(list_file);
  if (b.n == 0) {
    result = -1;
    RestoreScreen();
    CursorOn();
    return;
  }
  DrawFrame(b, header, bottom_text);
  DrawLines(b, 1, LastShown(b));
  PaintRow(b, b.cur, kHighlightAttribute);

  const int track = b.x + b.w - 1;
  bool done = false;
  while (!done) {
    const int thumb_row = b.y + ThumbOffset(b);
    PutCell(track, thumb_row, kThumb, kFrameAttribute);
    const uint16_t key = ReadKeyCode();
    PutCell(track, thumb_row, kTrack, kFrameAttribute);
    PaintRow(b, b.cur, kFrameAttribute);
    done = HandleKey(b, key, line, result);
    PaintRow(b, b.cur, kHighlightAttribute);
  }
  RestoreScreen();
  CursorOn();
}

std::string RecordListHelpText() {
  return std::string("Select a record using ") + '\x18' + '\x19' + " keys and hit [Enter].";
}

std::string RecordListBottomText() { return " [ Esc = Quit ]" + std::string(57, ' '); }

void BrowseRecordList(std::string& line, int32_t& result) {
  BrowseList(3, 5, 74, kListFileName, RecordListHelpText(), ListColumnHeader(),
             RecordListBottomText(), line, result);
}

int64_t ListLinesRead() { return lines_read; }
void ResetRecordBrowserForTest() { lines_read = 0; }

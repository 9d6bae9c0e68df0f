/*
 * Works out the current month as weeks of seven cells and draws it as a boxed grid until a key is
 * pressed. ComputeMonthGrid does the date arithmetic without touching the screen; ShowCalendar
 * reads the date, passes it there and paints the result. The drawing goes from the back forward:
 * box, weekday names, empty grid, then the day numbers inside the cells. Texts go through WriteAt,
 * which changes the shared CurrentAttribute, so ShowCalendar saves and restores it.
 */
#include "calendar/calendar.h"

#include <string>

#include "screen/bars.h"
#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

constexpr const char* kMonthNames[13] = {"",        "January",  "February", "March",  "April",
                                         "May",     "June",     "July",     "August", "September",
                                         "October", "November", "December"};
// Indexed by month from 1. February's 0 is a placeholder, as DaysInMonth answers for that month
// before reading the table.
constexpr int kMonthLengths[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

constexpr uint8_t kGridAttribute = 0x47;
constexpr uint8_t kHeadingAttribute = 0x43;
constexpr uint8_t kWeekendAttribute = 0x41;
constexpr uint8_t kTodayAttribute = 0x46;
constexpr int kGridColumn = 4;
constexpr int kFirstGridRow = 8;

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// One line of the grid: the left end, then five of fill and a piece seven times, the last
// piece being the right end.
std::string GridLine(const char* left, const char* fill, const char* piece, const char* right) {
  // One end plus seven times six characters makes 43 columns, so a line begun at column 4 ends at
  // column 46.
  std::string line = left;
  for (int c = 0; c < 7; ++c) line += std::string(fill) + (c < 6 ? piece : right);
  return line;
}

void WriteAt(int column, int row, uint8_t attribute, const std::string& text) {
  MoveCursor(column, row);
  CurrentAttribute = attribute;
  WriteText(text);
}

}  // namespace

int DaysInMonth(int year, int month) {
  if (month == 2) return LeapYear(year) ? 29 : 28;
  return kMonthLengths[month];
}

// The weekday of the 1st follows from today's: on Wednesday (3) the 15th, 3 - 14 is -11, whose
// remainder is -4, and adding 7 gives 3, again a Wednesday. The 7 is needed because % keeps the
// minus sign.
MonthGrid ComputeMonthGrid(const DosDate& today) {
  MonthGrid grid{};
  grid.year = today.year;
  grid.month = today.month;
  grid.day = today.day;
  // Counting back from today, a week at a time and then day by day.
  grid.first_weekday = ((today.weekday - (today.day - 1)) % 7 + 7) % 7;
  grid.days = DaysInMonth(today.year, today.month);
  for (int d = 1; d <= grid.days; ++d) {
    // With the 1st on a Wednesday (3), day 5 has i = 7: second week, Sunday. The largest i is 6 +
    // 30 = 36, still within the six rows.
    const int i = grid.first_weekday + d - 1;
    grid.cells[i / 7][i % 7] = static_cast<uint8_t>(d);
  }
  return grid;
}

void ShowCalendar() {
  FillBackground();
  ShowTitleBar("Calendar");
  ShowHelpBar("Press any key to quit.");
  CursorOff();
  const MonthGrid grid = ComputeMonthGrid(ReadDate());
  SaveScreen();
  const uint8_t saved = CurrentAttribute;

  const int weeks = grid.first_weekday + grid.days >= 35 ? 6 : 5;
  const std::string heading =
      std::string(" ") + kMonthNames[grid.month] + " " + NumberText(grid.year);
  DrawBox(2, 4, 47, static_cast<uint8_t>(weeks == 6 ? 18 : 16), kGridAttribute, kGridAttribute,
          kHeadingAttribute, kGridAttribute, "", heading, "", BoxFrame | BoxHeader | BoxShadow);

  // The weekend names go first: the blanks between them cover the columns where Monday to Friday
  // are written next.
  WriteAt(kGridColumn, 7, kWeekendAttribute, "  Sun                                 Sat");
  WriteAt(12, 7, kGridAttribute, "Mon   Tue   Wed   Thu   Fri");

  const std::string top = GridLine("\xDA", "\xC4\xC4\xC4\xC4\xC4", "\xC5", "\xBF");
  const std::string cells = GridLine("\xB3", "     ", "\xB3", "\xB3");
  const std::string middle = GridLine("\xC3", "\xC4\xC4\xC4\xC4\xC4", "\xC5", "\xB4");
  const std::string bottom = GridLine("\xC0", "\xC4\xC4\xC4\xC4\xC4", "\xC1", "\xD9");
  WriteAt(kGridColumn, kFirstGridRow, kGridAttribute, top);
  for (int w = 0; w < weeks; ++w) {
    WriteAt(kGridColumn, kFirstGridRow + 2 * w + 1, kGridAttribute, cells);
    WriteAt(kGridColumn, kFirstGridRow + 2 * w + 2, kGridAttribute, w < weeks - 1 ? middle : bottom);
  }

  // All six rows are visited whatever weeks is; the zero cells are skipped, so a five-week grid
  // gets nothing below it.
  for (int w = 0; w < 6; ++w)
    for (int c = 0; c < 7; ++c) {
      const int d = grid.cells[w][c];
      if (d == 0) continue;
      // Column c has its left border at 6 * c + 4, so a number starts one blank inside its cell.
      WriteAt(6 * c + 6, 2 * w + 9, d == grid.day ? kTodayAttribute : kGridAttribute, NumberText(d));
    }
  CurrentAttribute = saved;

  // The whole key is taken: the scan code of an arrow or function key left behind would be
  // read by the menu as a hot key (Down as "P").
  if (ReadKeyByte() == 0) ReadKeyByte();
  RestoreScreen();
  CursorOn();
}

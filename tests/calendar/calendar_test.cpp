#include "calendar/calendar.h"

#include <chrono>

#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

// The weekday from the standard library's calendar, 0 = Sunday.
int WeekdayOf(int y, int m, int d) {
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(m)},
                            day{static_cast<unsigned>(d)}};
  return static_cast<int>(weekday{sys_days{date}}.c_encoding());
}

TEST(MonthGridTest, FirstWeekdayLengthAndRows) {
  struct Case {
    int year, month, today;
    int first_weekday, days;
    bool six_rows;
  } cases[] = {
      {1993, 8, 31, 0, 31, false},  // starts on a Sunday
      {1993, 2, 1, 1, 28, false},   // Monday; today is the 1st
      {1993, 6, 15, 2, 30, false},  // Tuesday
      {1993, 9, 30, 3, 30, false},  // Wednesday; today is the last
      {1993, 4, 4, 4, 30, false},   // Thursday
      {1993, 1, 9, 5, 31, true},    // 31 days from a Friday
      {1993, 5, 2, 6, 31, true},    // 31 days from a Saturday
      {2018, 9, 7, 6, 30, true},    // 30 days from a Saturday
      {1993, 7, 1, 4, 31, true},    // 31 days from a Thursday: a sixth, empty row
      {2019, 11, 28, 5, 30, true},  // 30 days from a Friday: the same
      {1992, 2, 29, 6, 29, true},   // a leap February from a Saturday: the same
      {2000, 2, 10, 2, 29, false},  // leap year by 400
      {2100, 2, 28, 1, 28, false},  // no leap year by 100
      {2015, 2, 14, 0, 28, false},  // exactly four weeks, a fifth empty row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    const MonthGrid grid =
        ComputeMonthGrid({c.year, c.month, c.today, WeekdayOf(c.year, c.month, c.today)});
    ASSERT_EQ(grid.first_weekday, WeekdayOf(c.year, c.month, 1));
    EXPECT_EQ(grid.first_weekday, c.first_weekday);
    EXPECT_EQ(grid.days, c.days);
    EXPECT_EQ(grid.day, c.today);
    EXPECT_EQ(grid.first_weekday + grid.days >= 35, c.six_rows);
    // Every day in the column of its weekday, the weeks in reading order, nothing else.
    int filled = 0;
    for (int w = 0; w < 6; ++w)
      for (int col = 0; col < 7; ++col) {
        const int d = grid.cells[w][col];
        if (d == 0) continue;
        ++filled;
        EXPECT_EQ(col, WeekdayOf(c.year, c.month, d)) << "day " << d;
        EXPECT_EQ(w * 7 + col, grid.first_weekday + d - 1) << "day " << d;
      }
    EXPECT_EQ(filled, c.days);
  }
}

class CalendarTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
  }

  // Shows the calendar and keeps the screen as it stood while it waited for its key.
  void Show(const std::string& key = "x") {
    screen->on_idle = [this, key] {
      for (int row = 1; row <= 25; ++row) rows[row] = ScreenRowText(row);
      for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) attributes[row][col] = ScreenAttributeAt(col, row);
      screen->QueueKeys(key);
      screen->on_idle = nullptr;
    };
    ShowCalendar();
  }

  // Attributes from column 2 as letters: g grid 0x47, h heading 0x43, w weekend 0x41,
  // t today 0x46, s shadow over the background, b background.
  std::string Map(int row, int width) const {
    std::string map;
    for (int col = 2; col < 2 + width; ++col) {
      switch (attributes[row][col]) {
        case 0x47: map += 'g'; break;
        case 0x43: map += 'h'; break;
        case 0x41: map += 'w'; break;
        case 0x46: map += 't'; break;
        case 0x00: map += 's'; break;
        case 0x78: map += 'b'; break;
        default: map += '?';
      }
    }
    return map;
  }

  std::string rows[26];
  uint8_t attributes[26][81] = {};
};

TEST_F(CalendarTest, MonthScreen) {
  screen->SetClock(1993, 3, 17, 10, 30, 0);
  Show();
  const char* expected[] = {
      "┌─────────────────────────────────────────────┐",
      "│ March 1993                                  │",
      "├─────────────────────────────────────────────┤",
      "│   Sun   Mon   Tue   Wed   Thu   Fri   Sat   │",
      "│ ┌─────┼─────┼─────┼─────┼─────┼─────┼─────┐ │",
      "│ │     │ 1   │ 2   │ 3   │ 4   │ 5   │ 6   │ │",
      "│ ├─────┼─────┼─────┼─────┼─────┼─────┼─────┤ │",
      "│ │ 7   │ 8   │ 9   │ 10  │ 11  │ 12  │ 13  │ │",
      "│ ├─────┼─────┼─────┼─────┼─────┼─────┼─────┤ │",
      "│ │ 14  │ 15  │ 16  │ 17  │ 18  │ 19  │ 20  │ │",
      "│ ├─────┼─────┼─────┼─────┼─────┼─────┼─────┤ │",
      "│ │ 21  │ 22  │ 23  │ 24  │ 25  │ 26  │ 27  │ │",
      "│ ├─────┼─────┼─────┼─────┼─────┼─────┼─────┤ │",
      "│ │ 28  │ 29  │ 30  │ 31  │     │     │     │ │",
      "│ └─────┴─────┴─────┴─────┴─────┴─────┴─────┘ │",
      "└─────────────────────────────────────────────┘",
  };
  for (int i = 0; i < 16; ++i) EXPECT_EQ(rows[4 + i].substr(1, 47), Cp437(expected[i])) << "row " << 4 + i;

  const std::string grid = std::string(47, 'g') + "ss";
  std::string today = grid;
  today.replace(22, 2, "tt");  // the 17th at columns 24 and 25
  const std::string expected_map[] = {
      std::string(47, 'g') + "bb",
      std::string("g") + std::string(11, 'h') + std::string(35, 'g') + "ss",
      grid,
      "gg" + std::string(8, 'w') + std::string(27, 'g') + std::string(6, 'w') + "ggggss",
      grid, grid, grid, grid, grid, today, grid, grid, grid, grid, grid, grid,
      "bb" + std::string(47, 's'),
  };
  for (int i = 0; i < 17; ++i) EXPECT_EQ(Map(4 + i, 49), expected_map[i]) << "row " << 4 + i;

  EXPECT_EQ(rows[1].substr(35, 8), "Calendar");
  EXPECT_EQ(rows[25].substr(0, 23), " Press any key to quit.");
  EXPECT_EQ(rows[21].substr(0, 10), "Quorvel & ");
}

TEST_F(CalendarTest, SixWeekRowsMakeTheBoxTaller) {
  screen->SetClock(1993, 1, 31, 8, 0, 0);  // 31 days from a Friday
  Show();
  EXPECT_EQ(rows[19].substr(1, 47), Cp437("│ │ 31  │     │     │     │     │     │     │ │"));
  EXPECT_EQ(rows[20].substr(1, 47), Cp437("│ └─────┴─────┴─────┴─────┴─────┴─────┴─────┘ │"));
  EXPECT_EQ(rows[21].substr(1, 47), Cp437("└─────────────────────────────────────────────┘"));
  EXPECT_EQ(Map(19, 49), "gggg" + std::string("tt") + std::string(41, 'g') + "ss");
  EXPECT_EQ(Map(22, 49), "bb" + std::string(47, 's'));
  EXPECT_EQ(rows[5].substr(2, 13), " January 1993");
}

TEST_F(CalendarTest, AnyKeyClosesItWhole) {
  CurrentAttribute = 0x1E;
  // Down's scan code is the menu's "P": it must not be left behind for the menu.
  Show(std::string("\0\x50", 2));
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(BiosCursorHidden());
  EXPECT_EQ(CurrentAttribute, 0x1E);
  EXPECT_EQ(ScreenRowText(4).substr(0, 10), "Quorvel & ");
  EXPECT_EQ(ScreenTextAt(1, 25, 23), " Press any key to quit.");
}

}  // namespace

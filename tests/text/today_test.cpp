/*
 * Sets the fixture's screen clock before each TodayText call, so the expected text never depends
 * on the real date.
 */
#include "text/today.h"

#include "platform/headless_presenter.h"
#include "support/qvl_test.h"

namespace {

using TodayTest = QvlTest;

TEST_F(TodayTest, MonthDayAndYearInTwoDigitsEach) {
  struct Case {
    int year, month, day;
    const char* text;
  } cases[] = {{1993, 12, 19, "12/19/93"}, {2005, 1, 5, "01/05/05"}, {2000, 10, 31, "10/31/00"},
               {2026, 7, 3, "07/03/26"}};
  // 2005 must give 05, keeping the zero.
  for (const Case& c : cases) {
    screen->SetClock(c.year, c.month, c.day, 12, 0, 0);
    EXPECT_EQ(TodayText(), c.text);
  }
}

}  // namespace

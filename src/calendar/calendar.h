#pragma once
// The month calendar: the current month as a grid of weeks, today in its own colour.
#include <cstdint>

#include "platform/clock.h"

struct MonthGrid {
  int year, month, day;
  int first_weekday;  // of the 1st, 0 = Sunday
  int days;
  uint8_t cells[6][7];  // day of the month by week and weekday (Sunday first); 0 for none
};

// The grid of the month that today (a valid date with its weekday) falls in.
MonthGrid ComputeMonthGrid(const DosDate& today);
int DaysInMonth(int year, int month);

// The main menu's "Display a Calendar": shows the current month until a key is pressed.
void ShowCalendar();

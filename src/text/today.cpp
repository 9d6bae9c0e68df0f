/*
 * Joins month, day and year, two digits each: March 7, 1994 gives 03/07/94.
 */
#include "text/today.h"

#include "platform/clock.h"
#include "text/text_helpers.h"

std::string TodayText() {
  const DosDate date = DosGetDate();
  return TwoDigits(date.month) + "/" + TwoDigits(date.day) + "/" + TwoDigits(date.year);
}

#pragma once
// DOS date and time. The time of day runs on BIOS ticks (1193180 / 65536, about 18.2 a
// second) as on the PC, so its hundredths change once a tick.
#include <cstdint>

struct DosDate {
  int year, month, day, weekday;  // weekday 0 = Sunday
};
struct DosTime {
  int hour, minute, second, hundredths;
};

DosDate DosGetDate();
// Seconds since 1970 in UTC, from the system clock: the stamps of files other programs read.
int64_t UnixSecondsNow();
DosTime DosGetTime();
// Ticks since midnight.
int64_t BiosTicks();
// Ticks in a day as this clock counts them: 0 at midnight to 1573040 just before the next.
constexpr int64_t kTicksPerDay = 1573041;
// The time of day at a tick count since midnight; a count past the day runs into the next.
DosTime DosTimeAtTicks(int64_t ticks);
// Microseconds from now until the next tick begins.
int64_t MicrosToNextTick();
// Microseconds from now until the n-th tick from now begins (n >= 1).
int64_t MicrosToTicksAhead(int n);

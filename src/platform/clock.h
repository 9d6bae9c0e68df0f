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
DosTime DosGetTime();
// Ticks since midnight.
int64_t BiosTicks();
// Microseconds from now until the next tick begins.
int64_t MicrosToNextTick();

#include "platform/clock.h"

#include <ctime>

#include "platform/presenter.h"

namespace {
// The PC's timer runs at 1193180 Hz and ticks every 65536 counts.
constexpr int64_t kTimerHz = 1193180;
constexpr int64_t kCountsPerTick = 65536;

int64_t TicksAt(int64_t micros) { return micros * kTimerHz / (kCountsPerTick * 1'000'000); }
// The first microsecond of tick t.
int64_t TickStart(int64_t t) {
  const int64_t num = t * kCountsPerTick * 1'000'000;
  return (num + kTimerHz - 1) / kTimerHz;
}
}  // namespace

DosDate DosGetDate() {
  LocalClock c = CurrentPresenter().Now();
  return {c.year, c.month, c.day, c.weekday};
}

int64_t UnixSecondsNow() { return static_cast<int64_t>(std::time(nullptr)); }

DosTime DosGetTime() { return DosTimeAtTicks(BiosTicks()); }

DosTime DosTimeAtTicks(int64_t ticks) {
  // As DOS does: the time of day is derived from the tick count, so it moves in steps of
  // about 5.5 hundredths.
  int64_t centis = ticks * kCountsPerTick * 100 / kTimerHz;
  DosTime t;
  t.hundredths = static_cast<int>(centis % 100);
  int64_t seconds = centis / 100;
  t.second = static_cast<int>(seconds % 60);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.hour = static_cast<int>(seconds / 3600 % 24);
  return t;
}

int64_t BiosTicks() { return TicksAt(CurrentPresenter().Now().micros_since_midnight); }

int64_t MicrosToNextTick() { return MicrosToTicksAhead(1); }

int64_t MicrosToTicksAhead(int n) {
  int64_t now = CurrentPresenter().Now().micros_since_midnight;
  int64_t wait = TickStart(TicksAt(now) + n) - now;
  return wait > 0 ? wait : 1;
}

#include "screen/key_reader.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/message_boxes.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

bool NoticeShown = false;
bool ClockEnabled = false;

namespace {
constexpr const char* kNotice = " Welcome to Quorvel!~ Press any key to go on.";
constexpr int kNoticeTicks = 49;
constexpr int kClockColumn = 63;

void ShowNotice() {
  // The caller's attribute survives the notice: the box saves and restores the screen with
  // 0x27 already current.
  const uint8_t caller_attribute = CurrentAttribute;
  CurrentAttribute = 0x27;
  NoticeBox(47, 15, 30, kNotice);
  // A key ends the notice after the tick in which it came; it stays waiting for the caller.
  // Between keys the wait sleeps to the notice's end in one piece.
  const int64_t start = BiosTicks();
  for (;;) {
    const int64_t elapsed = (BiosTicks() - start + kTicksPerDay) % kTicksPerDay;
    if (elapsed >= kNoticeTicks) break;
    if (KeyWaiting() && elapsed < kNoticeTicks - 1) {
      WaitTicks(1);
      break;
    }
    BiosIdleForTicks(static_cast<int>(kNoticeTicks - elapsed));
  }
  RestoreScreen();
  CurrentAttribute = caller_attribute;
  NoticeShown = true;
}

// Runs the title bar's clock until a key waits, drawing only when its text changes.
void RunClock() {
  std::string drawn;  // never a clock text, so the first pass draws
  for (;;) {
    const std::string text = ClockText();
    if (text != drawn) {
      drawn = text;
      const uint8_t saved = CurrentAttribute;
      CurrentAttribute = ReadCell(kClockColumn, 1).attribute;
      // Written over the old text without clearing: a shorter text leaves the old tail.
      WriteText(std::string("\xB3 ") + text);
      CurrentAttribute = saved;
    }
    if (KeyWaiting()) return;
    // Asleep until the text would next change, not woken every tick to find it the same.
    BiosIdleForTicks(TicksToClockChange());
  }
}

}  // namespace

uint16_t ReadKeyCode() {
  if (!NoticeShown) ShowNotice();
  if (ClockEnabled) RunClock();
  const uint8_t byte = ReadKeyByte();
  if (byte != 0) return static_cast<uint16_t>(0xFF00 | byte);
  return ReadKeyByte();
}

void WaitTicks(int n) {
  int last = ReadTime().hundredths;
  int changes = 0;
  while (changes < n) {
    BiosIdleUntilNextTick();
    const int now = ReadTime().hundredths;
    if (now != last) {
      ++changes;
      last = now;
    }
  }
}

namespace {
std::string ClockTextAt(const DosDate& date, const DosTime& time) {
  const char* suffix = time.hour >= 12 ? "pm" : "am";
  int hour = time.hour > 12 ? time.hour - 12 : time.hour;
  if (hour == 0) hour = 12;
  // The colon shows in the second half of each second, so it blinks as the clock redraws.
  const char separator = time.hundredths > 50 ? ':' : ' ';
  return NumberText(date.month) + "/" + NumberText(date.day) + "  " + (hour < 10 ? " " : "") +
         NumberText(hour) + separator + TwoDigits(time.minute) + " " + suffix;
}
}  // namespace

std::string ClockText() { return ClockTextAt(ReadDate(), ReadTime()); }

int TicksToClockChange() {
  // The time's text changes at least twice a second (the colon), so the search is short; the
  // date changes only where the time's text does too, at midnight.
  const DosDate date = ReadDate();
  const int64_t now = BiosTicks();
  const std::string text = ClockTextAt(date, DosTimeAtTicks(now));
  int n = 1;
  while (n < 40 && ClockTextAt(date, DosTimeAtTicks(now + n)) == text) ++n;
  return n;
}

void ResetKeyReaderForTest() {
  NoticeShown = false;
  ClockEnabled = false;
}

#pragma once
// A presenter puts the PC's screen in front of a user (or a test) and brings back the key
// bytes and the time of day. The platform calls it; the system never does.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/text_screen.h"

// The screen as it stands when the system waits.
struct ScreenView {
  const uint8_t* cells;  // kScreenBytes
  int cursor_column;     // 1-based
  int cursor_row;
  bool cursor_hidden;
  Rgb colours[16];  // the colour shown for each attribute colour index
};

// Local date and time of day, to the microsecond.
struct LocalClock {
  int year, month, day, weekday;  // weekday 0 = Sunday
  int64_t micros_since_midnight;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Make the display match the view. Called only while refresh is on, before every wait.
  virtual void Show(const ScreenView& view) = 0;
  // Wait until key bytes arrive or timeout_us passes (-1: no limit; 0: just look). Decoded
  // BIOS key bytes (a character, or 0 and a scan code) are appended to keys.
  virtual void WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) = 0;
  virtual LocalClock Now() = 0;
  virtual void Click() = 0;
  virtual void Bell() = 0;
  // The program ends: give the terminal back. The rows 1 to last_row of the view are left on
  // the normal screen (the exit banner, the start-up error); last_row 0 leaves nothing.
  virtual void Leave(const ScreenView& view, int last_row) = 0;
  // The run-time error stop: give the terminal back at once, then the caller prints.
  virtual void LeaveForError() = 0;
};

// The local date and time of day of the system clock.
LocalClock SystemLocalClock();

// The one presenter of the run. Without one installed, a headless presenter is made on first
// use, so tests of modules that never wait need no set-up.
void SetPresenter(Presenter* presenter);
Presenter& CurrentPresenter();

// The view of the current screen state.
ScreenView CurrentScreenView();
// Shows the screen if refresh is on: called by the platform before it waits.
void PresentScreen();

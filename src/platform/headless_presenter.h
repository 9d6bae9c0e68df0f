#pragma once
// The tests' presenter: key bytes are queued, the clock is virtual and moves only as the
// system waits, clicks and bells are counted, and the screen is read back from the buffer.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/presenter.h"

class HeadlessPresenter : public Presenter {
 public:
  HeadlessPresenter();

  // BIOS key bytes, ready at once ("\0\x48" is Up).
  void QueueKeys(std::string_view bytes);
  // Key bytes that arrive once the virtual clock has moved on by delay_us from now.
  void QueueKeysAfter(int64_t delay_us, std::string_view bytes);
  bool KeysPending() const;

  // Sets the virtual clock (local date and time of day).
  void SetClock(int year, int month, int day, int hour, int minute, int second, int micros = 0);
  void AdvanceClock(int64_t micros);

  // Called when the system waits for a key and nothing more will come: at once for a wait
  // without limit, after idle_limit_us of virtual time for the ticking waits. It may queue keys;
  // when it queues none, Esc is given and starved counts it.
  std::function<void()> on_idle;
  int64_t idle_limit_us = 60'000'000;

  int clicks = 0;
  int bells = 0;
  int shows = 0;
  int starved = 0;
  bool left = false;
  int left_rows = 0;
  std::vector<std::string> left_text;  // rows left on the normal screen, trailing blanks cut,
                                      // also printed to stdout

  void Show(const ScreenView& view) override;
  void WaitKeys(int64_t timeout_us, std::deque<uint8_t>& keys) override;
  LocalClock Now() override;
  void Click() override { ++clicks; }
  void Bell() override { ++bells; }
  void Leave(const ScreenView& view, int last_row) override;
  void LeaveForError() override { left = true; }

 private:
  struct Timed {
    int64_t at;  // virtual microseconds since the epoch of the clock
    std::string bytes;
  };
  void Deliver(std::deque<uint8_t>& keys);
  int64_t now_us_ = 0;  // since 1970-01-01 00:00 local
  int64_t idle_since_us_ = 0;
  std::vector<Timed> timed_;
  std::string ready_;
};

// Installs a fresh headless presenter and resets every platform state; returns it.
HeadlessPresenter& UseHeadlessPresenter();

// Reading the screen buffer back.
std::string ScreenRowText(int row);                   // 80 code page 437 bytes
std::string ScreenTextAt(int column, int row, int length);
uint8_t ScreenAttributeAt(int column, int row);
uint8_t ScreenCharAt(int column, int row);
// All 25 rows, trailing blanks cut, joined by '\n'.
std::string ScreenText();

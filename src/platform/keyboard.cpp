#include "platform/keyboard.h"

#include <deque>

#include "platform/clock.h"
#include "platform/presenter.h"

namespace {
// Key bytes the presenter has decoded and the system has not taken yet.
std::deque<uint8_t> pending;
}  // namespace

bool BiosKeyWaiting() {
  if (pending.empty()) {
    PresentScreen();
    CurrentPresenter().WaitKeys(0, pending);
  }
  return !pending.empty();
}

uint8_t BiosReadKeyByte() {
  while (pending.empty()) {
    PresentScreen();
    CurrentPresenter().WaitKeys(-1, pending);
  }
  uint8_t byte = pending.front();
  pending.pop_front();
  return byte;
}

void BiosIdleUntilNextTick() { BiosIdleForTicks(1); }

void BiosIdleForTicks(int n) {
  // Keys already waiting must not cut the sleep short, or a tick wait with a key pending
  // would spin (and the virtual clock would never move). New keys still end it early.
  PresentScreen();
  std::deque<uint8_t> arrived;
  CurrentPresenter().WaitKeys(MicrosToTicksAhead(n < 1 ? 1 : n), arrived);
  pending.insert(pending.end(), arrived.begin(), arrived.end());
}

void ResetKeyboardForTest() { pending.clear(); }

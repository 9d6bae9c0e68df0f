/*
 * Supplies one static presenter for work without a screen: its calls do nothing, save that the
 * clock is real.
 */
#include "platform/shell_presenter.h"

#include <unistd.h>

namespace {

class ShellPresenter : public Presenter {
 public:
  void Show(const ScreenView&) override {}
  // Returns at once whatever the timeout, so a loop waiting for a key would spin.
  void WaitKeys(int64_t, std::deque<uint8_t>&) override {}
  LocalClock Now() override { return SystemLocalClock(); }
  void Click() override {}
  void Bell() override {}
  void Leave(const ScreenView&, int) override {}
  void LeaveForError() override {}
};

ShellPresenter shell;

}  // namespace

Presenter* StartShellPresenter() { return &shell; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

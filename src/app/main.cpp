#include "app/command_line.h"
#include "app/startup.h"
#include "platform/presenter.h"
#include "platform/terminal_presenter.h"

int main(int argc, char** argv) {
  // Without arguments qvl is the screen program; with them, one of its subcommands.
  if (argc > 1) return RunCommandLine(argc, argv);
  // Before the terminal is touched: a second copy leaves the screen as it found it.
  TakeFolderLockOrStop();
  SetPresenter(StartTerminalPresenter());
  RunQuorvel();
}

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/presenter.h"
#include "platform/terminal_presenter.h"

int main(int argc, char** argv) {
  // Without a command qvl is the screen program; with one, that subcommand.
  if (const int code = RunCommandLine(argc, argv); code != kRunScreenProgram) return code;
  // Before the terminal is touched: a second copy leaves the screen as it found it.
  TakeFolderLockOrStop();
  SetPresenter(StartTerminalPresenter());
  RunQuorvel();
}

#include <string>
#include <vector>

#include "app/init_command.h"
#include "app/startup.h"
#include "platform/presenter.h"
#include "platform/terminal_presenter.h"

int main(int argc, char** argv) {
  // The one subcommand so far; without arguments qvl is the screen program.
  if (argc > 1 && std::string(argv[1]) == "init")
    return RunInitCommand(std::vector<std::string>(argv + 2, argv + argc));
  SetPresenter(StartTerminalPresenter());
  RunQuorvel();
}

#include "app/startup.h"
#include "platform/presenter.h"
#include "platform/terminal_presenter.h"

int main() {
  SetPresenter(StartTerminalPresenter());
  RunQuorvel();
}

#include "app/startup.h"
#include "platform/presenter.h"

Presenter* StartTerminalPresenter();  // platform/terminal_presenter.h, until it lands

int main() {
  SetPresenter(StartTerminalPresenter());
  RunQuorvel();
}

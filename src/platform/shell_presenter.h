#pragma once
// The presenter of the subcommands (qvl export, import, search): they run in the shell with
// no screen of their own, so nothing is shown, no key ever comes, and the clock is the
// system's.
#include "platform/presenter.h"

Presenter* StartShellPresenter();

// Whether standard error is a terminal a user watches (for a progress line).
bool StandardErrorIsTerminal();

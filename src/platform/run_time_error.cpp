#include "platform/run_time_error.h"

#include <unistd.h>

#include <cstdio>

#include "platform/presenter.h"
#include "platform/text_screen.h"

namespace {
bool command_line = false;
}  // namespace

void UseCommandLineErrors() { command_line = true; }
void ResetRunTimeErrorForTest() { command_line = false; }

void RunTimeError(int code, const std::string& location) {
  CurrentPresenter().LeaveForError();
  std::fprintf(stderr, "%sRuntime error %d at %s\n", command_line ? "qvl: " : "", code,
               location.c_str());
  std::fflush(nullptr);
  _exit(command_line ? 1 : code & 0xFF);
}

void ProgramEnd(int code) {
  // What the system wrote since its last mode switch stands above the cursor's row.
  CurrentPresenter().Leave(CurrentScreenView(), BiosCursorRow() - 1);
  std::fflush(nullptr);
  _exit(code & 0xFF);
}

void StopBeforeScreen(int code, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(nullptr);
  _exit(code & 0xFF);
}

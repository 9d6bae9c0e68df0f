#include "platform/run_time_error.h"

#include <unistd.h>

#include <cstdio>

#include "platform/presenter.h"
#include "platform/text_screen.h"

void RunTimeError(int code, const std::string& location) {
  CurrentPresenter().LeaveForError();
  std::fprintf(stderr, "Runtime error %d at %s\n", code, location.c_str());
  std::fflush(nullptr);
  _exit(code & 0xFF);
}

void ProgramEnd(int code) {
  // What the system wrote since its last mode switch stands above the cursor's row.
  CurrentPresenter().Leave(CurrentScreenView(), BiosCursorRow() - 1);
  std::fflush(nullptr);
  _exit(code & 0xFF);
}

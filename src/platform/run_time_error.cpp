#include "platform/run_time_error.h"

#include <unistd.h>

#include <cstdio>

#include "platform/presenter.h"
#include "platform/text_screen.h"

namespace {
bool command_line = false;

// A location names files, and their names may come from qvl.ini: a control
// character in one is shown as "?", as ls does, never sent to the terminal to act on.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c == 127) {
      out += '?';
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';  // a C1 control in UTF-8
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}
}  // namespace

void UseCommandLineErrors() { command_line = true; }
void ResetRunTimeErrorForTest() { command_line = false; }

void RunTimeError(int code, const std::string& location) {
  CurrentPresenter().LeaveForError();
  std::fprintf(stderr, "%sRuntime error %d at %s\n", command_line ? "qvl: " : "", code,
               Printable(location).c_str());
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

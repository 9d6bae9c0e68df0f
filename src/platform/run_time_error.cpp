#include "platform/run_time_error.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/presenter.h"
#include "platform/text_screen.h"

namespace {
bool command_line = false;
std::vector<std::string> work_files;  // removed by the stop
std::string stop_note;

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8Length(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}
}  // namespace

std::string PrintableText(std::string_view text, size_t most) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : Utf8Length(text, i);
    if (i + (n == 0 ? 1 : n) > most) {
      out += "...";
      break;
    }
    if (c < 32 || c == 127 || (c >= 0x80 && c <= 0x9F)) {
      out += '?';  // a control character, or a C1 control as a byte of its own
    } else if (c == 0xC2 && n == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += '?';  // a C1 control in UTF-8
    } else if (n == 0) {
      out += static_cast<char>(c);  // a byte of another character set, shown as it is
    } else {
      out.append(text, i, n);
    }
    i += n == 0 ? 1 : n;
  }
  return out;
}

void RemoveOnStop(const std::string& name) {
  if (std::find(work_files.begin(), work_files.end(), name) == work_files.end())
    work_files.push_back(name);
}

void ForgetOnStop(const std::string& name) {
  work_files.erase(std::remove(work_files.begin(), work_files.end(), name), work_files.end());
}

void NoteOnStop(const std::string& note) { stop_note = note; }

void UseCommandLineErrors() { command_line = true; }
void ResetRunTimeErrorForTest() {
  command_line = false;
  work_files.clear();
  stop_note.clear();
}

void RunTimeError(int code, const std::string& location) {
  for (const std::string& name : work_files) ::unlink(name.c_str());
  work_files.clear();
  CurrentPresenter().LeaveForError();
  const std::string note = stop_note.empty() ? "" : "; " + stop_note;
  std::fprintf(stderr, "%sRuntime error %d at %s%s\n", command_line ? "qvl: " : "", code,
               PrintableText(location).c_str(), PrintableText(note).c_str());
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

/*
 * Gives each test its own directory, presenter and reset module state, and supplies the file and
 * child process helpers. SetUp enters the new directory before anything else runs, so relative
 * file names in a test resolve there, and TearDown removes it with all it holds.
 */
#include "support/qvl_test.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/book_change.h"
#include "db/book_state.h"
#include "app/main_menu.h"
#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "db/record_browser.h"
#include "platform/dos_file.h"
#include "platform/folder_lock.h"
#include "platform/keyboard.h"
#include "platform/process_runner.h"
#include "platform/serial_ports.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace fs = std::filesystem;

void ResetSystemForTest() {
  ClearFileFaults();
  ResetFolderLockForTest();
  ResetConsoleForTest();
  ResetWindowsForTest();
  ResetKeyReaderForTest();
  ResetBookStateForTest();
  ResetBookChangeForTest();
  ResetMainMenuForTest();
  ResetFieldEditorForTest();
  ResetFormEngineForTest();
  ResetSerialPortsForTest();
  ResetProcessRunnerForTest();
  ResetRecordBrowserForTest();
}

void QvlTest::SetUp() {
  std::string templ = (fs::temp_directory_path() / "qvl-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so templ holds the real name afterwards.
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  dir = templ;
  fs::current_path(dir);
  screen = &UseHeadlessPresenter();
  ResetSystemForTest();
}

void QvlTest::TearDown() {
  ClearFileFaults();
  // Step out first, so the directory being removed is not the current one.
  fs::current_path(fs::temp_directory_path());
  // With an error code, a failed removal does not throw out of TearDown.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << bytes;
}

std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// symlink_status does not follow links, so a dangling link counts as there.
bool FileThere(const std::string& name) { return fs::exists(fs::symlink_status(name)); }

static std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

ChildResult RunInChild(const std::function<void()>& fn) {
  int err_pipe[2], out_pipe[2];
  if (pipe(err_pipe) != 0 || pipe(out_pipe) != 0) std::abort();
  // Unflushed output would be copied by fork and written a second time by the child.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(err_pipe[1], 2);
    dup2(out_pipe[1], 1);
    close(err_pipe[0]);
    close(out_pipe[0]);
    fn();
    fflush(nullptr);
    // When fn returns, _exit ends the child without running exit handlers or going on with the
    // parent's tests.
    _exit(0);
  }
  // While the parent held a write end open, Drain would never see the end of the pipe.
  close(err_pipe[1]);
  close(out_pipe[1]);
  // Children write little; drain stdout after stderr is closed.
  ChildResult r{};
  r.err = Drain(err_pipe[0]);
  r.out = Drain(out_pipe[0]);
  close(err_pipe[0]);
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

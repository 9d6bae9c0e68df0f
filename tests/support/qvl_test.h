#pragma once
// The fixture of every unit test: a fresh temporary directory as the current directory, a
// fresh headless presenter, and every module's state as at program start.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/headless_presenter.h"

class QvlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HeadlessPresenter* screen = nullptr;
  std::string dir;  // the temporary directory, also the current directory
};

// Resets the state of every module of the system.
void ResetSystemForTest();

// Files in the current directory.
void WriteFile(const std::string& name, const std::string& bytes);
std::string ReadFile(const std::string& name);  // empty when missing
bool FileThere(const std::string& name);

// Runs fn in a child process (for the stops that end the program) and reports how it ended.
struct ChildResult {
  int exit_code;     // -1 when it did not exit normally
  std::string err;   // what it wrote to stderr
  std::string out;   // what it wrote to stdout
};
ChildResult RunInChild(const std::function<void()>& fn);

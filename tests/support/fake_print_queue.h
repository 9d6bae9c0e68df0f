#pragma once
// An lp of our own, first on PATH while it lives: it keeps its arguments in lp.args, one a
// line after their count, and the job it reads in lp.job, both in the current directory.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/qvl_test.h"

class FakePrintQueue {
 public:
  explicit FakePrintQueue(const std::string& dir) : path_(std::getenv("PATH")) {
    WriteFile("lp", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > lp.args\ncat > lp.job\n");
    chmod("lp", 0755);
    setenv("PATH", (dir + ":" + path_).c_str(), 1);
  }
  ~FakePrintQueue() { setenv("PATH", path_.c_str(), 1); }

 private:
  std::string path_;
};

#pragma once
// The folder a file fuzzer works in: a fresh one of its own, in memory where the system has
// a memory filesystem, since every change the program makes is flushed to the disk; and its
// files read and written whole.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline void EnterFuzzFolder() {
  static const bool entered = [] {
    char in_memory[] = "/dev/shm/qvl-fuzz-XXXXXX";
    char on_disk[] = "/tmp/qvl-fuzz-XXXXXX";
    const char* dir = mkdtemp(in_memory);
    if (dir == nullptr) dir = mkdtemp(on_disk);
    return dir != nullptr && chdir(dir) == 0;
  }();
  if (!entered) std::abort();
}

inline std::string Slurp(const char* name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void Spit(const char* name, const std::string& bytes) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << bytes;
}

#pragma once
// The folder a file fuzzer works in: a fresh one of its own, in memory where the system has
// a memory filesystem, since every change the program makes is flushed to the disk.
#include <unistd.h>

#include <cstdlib>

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

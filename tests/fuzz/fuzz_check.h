#pragma once
// A broken promise names its line before the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#define Check(ok)                                                            \
  do {                                                                       \
    if (!(ok)) {                                                             \
      std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #ok); \
      std::abort();                                                          \
    }                                                                        \
  } while (0)

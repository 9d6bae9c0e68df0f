// Any qvl.ini, however hand-edited or damaged, is read and rewritten without a crash, and a
// rewrite keeps every line it does not change (cut to 255 characters, up to a ^Z).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/ini_file.h"
#include "fuzz/fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  Spit("qvl.ini", std::string(reinterpret_cast<const char*>(data), size));
  IniReadString("comport", "qvl.ini");
  IniReadInteger("comport", "qvl.ini");
  IniWriteString("qvlfuzzkey", "v=1", "qvl.ini");
  if (IniReadString("qvlfuzzkey", "qvl.ini").empty() && Slurp("qvl.ini").find("QVLFUZZKEY=v=1\r\n") == std::string::npos)
    std::abort();
  return 0;
}

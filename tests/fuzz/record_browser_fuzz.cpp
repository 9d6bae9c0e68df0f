// The record list browser over any list file (length bytes past 80, any byte in a line, a torn
// last record, no lines at all) and any keys: no crash, it always returns once Esc comes, the
// answer is one the browser gives, a picked line is the file's line of that number, and the
// window gives back every cell it covered.
// Input: byte 0 says how many key bytes follow (BIOS bytes: a character, or 0 and a scan
// code); the rest is the list file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "db/record_browser.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  if (size == 0) return 0;
  const size_t key_count = std::min<size_t>(data[0], size - 1);
  const std::string keys(reinterpret_cast<const char*>(data + 1), key_count);
  const std::string list(reinterpret_cast<const char*>(data + 1 + key_count),
                         size - 1 - key_count);
  Spit(kListFileName, list);
  HeadlessPresenter& screen = UseHeadlessPresenter();
  ResetRecordBrowserForTest();
  // The browser ends on Esc; one that swallows the first (as a scan code) meets the second.
  screen.QueueKeys(keys + "\x1b\x1b");

  std::vector<uint8_t> before(VideoBuffer(), VideoBuffer() + kScreenBytes);
  std::string line = "unchanged";
  int32_t result = 12345;
  BrowseRecordList(line, result);

  const int64_t lines = static_cast<int64_t>(list.size() / kListRecordSize);
  Check(result >= -2 && result <= lines);
  if (result > 0) {
    ListRecord stored;
    std::memcpy(stored.data(), list.data() + (result - 1) * kListRecordSize, kListRecordSize);
    Check(line == ListRecordText(stored));
  }
  if (lines == 0) Check(result == -1 && line == "unchanged");
  Check(SavedScreenCount() == 0);
  Check(std::memcmp(before.data(), VideoBuffer(), kScreenBytes) == 0);
  return 0;
}

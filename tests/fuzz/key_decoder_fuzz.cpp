// Any byte stream from a terminal decodes without a crash, always makes progress once the Esc
// delay is over, and gives only whole BIOS keys.
#include <cstdlib>
#include <string_view>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view pending(reinterpret_cast<const char*>(data), size);
  while (!pending.empty()) {
    DecodedKey key = DecodeKey(pending, false);
    if (key.kind == DecodedKey::kNeedMore) key = DecodeKey(pending, true);
    if (key.kind == DecodedKey::kNeedMore || key.used <= 0 ||
        static_cast<size_t>(key.used) > pending.size())
      std::abort();
    if (key.kind == DecodedKey::kKey &&
        !(key.bios_count == 1 ? key.bios[0] != 0 : key.bios_count == 2 && key.bios[0] == 0))
      std::abort();
    pending.remove_prefix(static_cast<size_t>(key.used));
  }
  return 0;
}

// Any byte stream from a terminal decodes without a crash, always makes progress once the Esc
// delay is over, and gives only whole BIOS keys; read with the times its bytes came, no key
// takes bytes from two bursts.
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"

namespace {

void CheckKey(const DecodedKey& key, size_t pending) {
  if (key.kind == DecodedKey::kNeedMore || key.used <= 0 || static_cast<size_t>(key.used) > pending)
    std::abort();
  if (key.kind == DecodedKey::kKey &&
      !(key.bios_count == 1 ? key.bios[0] != 0 : key.bios_count == 2 && key.bios[0] == 0))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view pending(reinterpret_cast<const char*>(data), size);
  while (!pending.empty()) {
    DecodedKey key = DecodeKey(pending, false);
    if (key.kind == DecodedKey::kNeedMore) key = DecodeKey(pending, true);
    CheckKey(key, pending.size());
    pending.remove_prefix(static_cast<size_t>(key.used));
  }

  // The same bytes come in bursts: one byte in four, by its value, comes later than the delay.
  pending = std::string_view(reinterpret_cast<const char*>(data), size);
  std::vector<int64_t> arrived(size);
  for (size_t i = 1; i < size; ++i)
    arrived[i] = arrived[i - 1] + ((data[i] ^ i) % 4 == 0 ? kEscDelayMicros + 5'000 : 1'000);
  std::span<const int64_t> times(arrived);
  while (!pending.empty()) {
    const DecodedKey key = DecodeKeyAt(pending, times, times.back() + kEscDelayMicros);
    CheckKey(key, pending.size());
    for (size_t i = 1; i < static_cast<size_t>(key.used); ++i)
      if (times[i] - times[i - 1] >= kEscDelayMicros) std::abort();
    pending.remove_prefix(static_cast<size_t>(key.used));
    times = times.subspan(static_cast<size_t>(key.used));
  }
  return 0;
}

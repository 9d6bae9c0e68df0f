#pragma once
// Turns the bytes a terminal sends into BIOS key bytes: a character, or 0 and a scan code for
// an extended key. Pure, so that a table of byte strings can test it without a terminal.
#include <cstdint>
#include <span>
#include <string_view>

struct DecodedKey {
  enum Kind { kKey, kNeedMore, kNotAKey };
  Kind kind = kNeedMore;
  int used = 0;         // input bytes taken (kKey and kNotAKey: a skipped sequence or character)
  uint8_t bios[2] = {};  // the key's bytes
  int bios_count = 0;   // 1, or 2 for an extended key
  // kNotAKey: a character was typed that the PC has no byte for. The presenter answers it
  // with the click of a key that cannot act, so the user knows it went nowhere.
  bool dropped_character = false;
};

// How long a lone Esc waits for the rest of a sequence before it counts as the Esc key.
constexpr int64_t kEscDelayMicros = 25'000;

// Decodes the first key of pending (not empty). esc_delay_over: no byte has arrived for
// kEscDelayMicros, so an Esc or sequence still incomplete will not be completed.
DecodedKey DecodeKey(std::string_view pending, bool esc_delay_over);

// Decodes the first key of pending (not empty) at time now, where arrived[i] is when
// pending[i] came in (one time a byte, microseconds, on now's clock). One sequence is one
// burst of bytes, each within kEscDelayMicros of the one before, and a burst is over once a
// later byte or the delay follows it. A terminal sends each key's bytes at once, so Alt with a
// letter is one burst, while an Esc typed ahead of a letter stays the two keys however late
// the system reads them.
DecodedKey DecodeKeyAt(std::string_view pending, std::span<const int64_t> arrived, int64_t now);

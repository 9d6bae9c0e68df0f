/*
 * Small helpers without shared state that build, pad and compare short texts byte by byte.
 */
#include "text/text_helpers.h"

#include <algorithm>

namespace {

// The capacity of a text the system builds: a length byte's worth.
int Capacity(int n) { return std::clamp(n, 0, 255); }

}  // namespace

std::string NumberText(int32_t n) { return std::to_string(n); }

std::string Counted(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Writes exactly two characters and no closing zero; n must not be negative. 2024 gives "24".
void PutTwoDigits(char* to, int n) {
  to[0] = static_cast<char>('0' + n % 100 / 10);
  to[1] = static_cast<char>('0' + n % 10);
}

std::string TwoDigits(int n) {
  std::string digits(2, '0');
  PutTwoDigits(digits.data(), n < 0 ? -(n % 100) : n);
  // The remainder is taken before the sign is turned, so even the lowest int cannot overflow; -5
  // gives "05".
  return digits;
}

// Also cuts: "abcdef" to 4 is "abcd". A negative n gives an empty text.
std::string PadRight(const std::string& text, int n) {
  std::string padded = text.substr(0, static_cast<size_t>(Capacity(n)));
  padded.resize(static_cast<size_t>(Capacity(n)), ' ');
  return padded;
}

std::string RepeatChar(char c, int n) { return std::string(static_cast<size_t>(Capacity(n)), c); }

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

bool SameText(std::string_view a, std::string_view b) {
  // Equal lengths also keep b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  return true;
}

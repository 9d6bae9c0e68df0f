#pragma once
// The ZIP code database zips.db: 18-byte entries in ascending ZIP order, no header. An entry
// is the ZIP number (signed 32-bit, little-endian), the city as 18 five-bit codes packed into
// 12 bytes from the top bit of the first, and the two characters of the state.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr const char* kZipDatabaseName = "zips.db";
inline constexpr uint32_t kZipEntrySize = 18;
inline constexpr size_t kZipCityCodes = 18;

using ZipEntryBytes = std::array<uint8_t, kZipEntrySize>;

struct ZipResult {
  int32_t zip = 0;
  std::string city;   // at most 18 characters
  std::string state;  // at most 2 characters
};

// The city and state of zip. True when an entry of that number was read; otherwise false
// with the nearest entry the search met, or an empty city and state when none qualified or
// zips.db cannot be read.
bool LookupZip(int32_t zip, std::string& city, std::string& state);

// The halving search over n entries, which read_entry fetches by 1-based position (false when
// it cannot). result is the matching or nearest entry, city still as stored.
using ZipEntryReader = std::function<bool(int32_t position, ZipResult& entry)>;
bool SearchZipEntries(int32_t n, int32_t zip, const ZipEntryReader& read_entry,
                      ZipResult& result);

// One entry, as stored and back. Codes 1-26 are A-Z, 27 a space, 0 nothing, other codes
// v the character v + 64. EncodeZipEntry takes a city of those characters only.
ZipResult DecodeZipEntry(const ZipEntryBytes& bytes);
ZipEntryBytes EncodeZipEntry(int32_t zip, const std::string& city, const std::string& state);

// A whole zips.db as read from its file. True when it is what the lookup can search: whole
// entries, ZIP numbers from 1 to 99999 in ascending order, states of two capitals; otherwise
// false with what is wrong, for the user.
bool CheckZipDatabase(const std::vector<uint8_t>& bytes, std::string& fault);
// No sound zips.db is larger: one entry for every ZIP number.
inline constexpr int64_t kZipDatabaseMaxBytes = int64_t{99999} * kZipEntrySize;

// First letter and every letter after a space upper case, the other letters lower case.
std::string TitleCase(const std::string& text);

/*
 * Finds a city and state by ZIP number without loading the whole database: LookupZip() opens the
 * file, SearchZipEntries() chooses positions in halving steps, and its callback reads and decodes
 * one entry at a time. DecodeZipEntry() and EncodeZipEntry() share one layout, bytes 0 to 3 for
 * the number, 4 to 15 for the city, 16 and 17 for the state, and must change together. The search
 * relies on ascending order without testing it; CheckZipDatabase() is the test.
 */
#include "lookup/zip_database.h"

#include <algorithm>
#include <cmath>

#include "platform/dos_file.h"

namespace {

// Two numbers from 1 to 99999 differ by 99998 at most, so for such numbers the first entry read
// becomes the best one so far.
constexpr int64_t kNoDistance = 99999;
constexpr uint8_t kSpaceCode = 27;

uint8_t CityCode(const std::array<uint8_t, 12>& packed, size_t k) {
  // Code k occupies bits 5k to 5k + 4 of the string, counting from the top bit of byte 0.
  uint8_t code = 0;
  // Code 1, for example, is bits 5 to 9: the low three bits of byte 0, then the top two of byte 1.
  for (size_t bit = 5 * k; bit < 5 * k + 5; ++bit)
    code = static_cast<uint8_t>((code << 1) | ((packed[bit / 8] >> (7 - bit % 8)) & 1));
  return code;
}

}  // namespace

ZipResult DecodeZipEntry(const ZipEntryBytes& bytes) {
  ZipResult entry;
  const uint32_t raw = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                       uint32_t{bytes[3]} << 24;
  entry.zip = static_cast<int32_t>(raw);
  std::array<uint8_t, 12> packed{};
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = bytes[4 + i];
  for (size_t k = 0; k < kZipCityCodes; ++k) {
    const uint8_t code = CityCode(packed, k);
    if (code == kSpaceCode) entry.city += ' ';
    else if (code != 0) entry.city += static_cast<char>(code + 64);
  }
  entry.state = std::string{static_cast<char>(bytes[16]), static_cast<char>(bytes[17])};
  return entry;
}

ZipEntryBytes EncodeZipEntry(int32_t zip, const std::string& city, const std::string& state) {
  ZipEntryBytes bytes{};
  const uint32_t raw = static_cast<uint32_t>(zip);
  for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(raw >> (8 * i));
  size_t bit = 4 * 8;
  size_t codes = 0;
  for (char c : city) {
    if (codes == kZipCityCodes) break;
    const uint8_t u = static_cast<uint8_t>(c);
    uint8_t code;
    if (u == ' ') code = kSpaceCode;
    else if ((u >= 'A' && u <= 'Z') || (u >= 92 && u <= 95)) code = static_cast<uint8_t>(u - 64);
    else continue;
    // For a city starting with A, code 1, only the last of bits 32 to 36 is set: byte 4 gets 0x80
    // >> 4, which is 0x08. Places after the last character stay zero and decode to nothing.
    for (int b = 4; b >= 0; --b, ++bit)
      if ((code >> b) & 1) bytes[bit / 8] = static_cast<uint8_t>(bytes[bit / 8] | 0x80 >> bit % 8);
    ++codes;
  }
  for (size_t i = 0; i < 2; ++i)
    bytes[16 + i] = i < state.size() ? static_cast<uint8_t>(state[i]) : uint8_t{' '};
  return bytes;
}

bool CheckZipDatabase(const std::vector<uint8_t>& bytes, std::string& fault) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  if (size == 0 || size % kZipEntrySize != 0) {
    fault = std::to_string(size) + " bytes, not a whole number of entries";
    return false;
  }
  if (size > kZipDatabaseMaxBytes) {
    fault = "more entries than there are ZIP codes";
    return false;
  }
  const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
  int32_t previous = 0;
  for (int64_t n = 0; n < size / kZipEntrySize; ++n) {
    ZipEntryBytes entry;
    std::copy_n(bytes.begin() + n * kZipEntrySize, kZipEntrySize, entry.begin());
    const ZipResult decoded = DecodeZipEntry(entry);
    // The first test that fails names the fault. Equal numbers in a row pass, as only a drop
    // counts as out of order.
    const char* wrong = nullptr;
    if (decoded.zip < 1 || decoded.zip > 99999) wrong = " holds no ZIP code";
    else if (decoded.zip < previous) wrong = " is out of ZIP order";
    else if (!capital(decoded.state[0]) || !capital(decoded.state[1])) wrong = " holds no state";
    if (wrong != nullptr) {
      fault = "entry " + std::to_string(n + 1) + wrong;
      return false;
    }
    previous = decoded.zip;
  }
  return true;
}

// Changing the copy in place works because the look back is only for a space, which is never
// altered: "ST. PETERSBURG" becomes "St. Petersburg".
std::string TitleCase(const std::string& text) {
  std::string s = text;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (i == 0 || s[i - 1] == ' ') {
      if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return s;
}

bool SearchZipEntries(int32_t n, int32_t zip, const ZipEntryReader& read_entry,
                      ZipResult& result) {
  // The step keeps its fraction and only the move is rounded, a half going up. With n = 10 and the
  // match at entry 7, the positions are 5, then 5 + 3 = 8 (from 2.5), then 8 - 1 = 7 (from 1.25).
  double step = n;
  int64_t position = 0;
  int64_t previous = 0;
  int32_t current = 0;
  ZipResult best;
  int64_t best_distance = kNoDistance;
  result = ZipResult{};
  while (true) {
    step /= 2;
    // A move of 0 reads the same entry once more, and the comparison with previous then ends the
    // loop.
    if (step < 0.5) step = 0;
    previous = position;
    const int64_t move = std::llround(step);
    position += current < zip ? move : -move;
    // A zip of 0 or less steps backward from 0 at once and ends here with an empty result, as does
    // n = 0.
    if (position > n || position < 1) break;
    ZipResult entry;
    if (!read_entry(static_cast<int32_t>(position), entry)) {
      best = ZipResult{};  // an unreadable file answers nothing at all
      break;
    }
    current = entry.zip;
    const int64_t distance = std::llabs(int64_t{entry.zip} - zip);
    // On a tie the entry met first stays.
    if (distance < best_distance) {
      best = entry;
      best_distance = distance;
    }
    if (entry.zip == zip) {
      result = entry;
      return true;
    }
    if (position == previous) break;
  }
  result = best;
  return false;
}

bool LookupZip(int32_t zip, std::string& city, std::string& state) {
  city.clear();
  state.clear();
  DosFile f;
  // The file was there at start-up; if it has gone or cannot be read now, the lookup simply
  // finds nothing.
  if (!FileTryOpenRead(f, kZipDatabaseName, kZipEntrySize)) return false;
  const int64_t entries = f.size_bytes / kZipEntrySize;
  const int32_t n = entries > INT32_MAX ? INT32_MAX : static_cast<int32_t>(entries);
  ZipResult result;
  const bool found = SearchZipEntries(n, zip, [&f](int32_t position, ZipResult& entry) {
    ZipEntryBytes bytes;
    // The search counts entries from 1, the file layer's records from 0.
    if (!FileTryReadRecordAt(f, position - 1, bytes.data())) return false;
    entry = DecodeZipEntry(bytes);
    return true;
  }, result);
  FileTryClose(f);
  city = TitleCase(result.city);
  state = result.state;
  return found;
}

// LookupZip on any zips.db, of any size and any order: no crash, a city of at most 18
// characters and a state of 2 (or nothing), a match only for an entry that is really there,
// and a search that reads positions inside the file only, a handful of them.
// Input: byte 0 picks how far the file is stretched with a hole past its bytes (so sizes up
// to terabytes are tried without writing them); bytes 1-4 a ZIP to look for; the rest is the
// file.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_folder.h"
#include "lookup/zip_database.h"

namespace {
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnterFuzzFolder();
  if (size < 5) return 0;
  const uint8_t stretch = data[0];
  const int32_t wanted = Le32(data + 1);
  const uint8_t* file = data + 5;
  const size_t file_size = size - 5;

  int fd = ::open(kZipDatabaseName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0);
  Check(::write(fd, file, file_size) == static_cast<ssize_t>(file_size));
  // 0: as written; otherwise a hole that takes the size to about 2^(stretch % 42) bytes.
  off_t total = static_cast<off_t>(file_size);
  if (stretch != 0) total += off_t{1} << (stretch % 42);
  Check(::ftruncate(fd, total) == 0);
  ::close(fd);

  const int64_t entries = total / kZipEntrySize;
  std::vector<int32_t> zips = {wanted, 0, -1, 1, INT_MAX, INT_MIN, 99999, -99999};
  for (size_t i = 0; i + kZipEntrySize <= file_size && zips.size() < 24; i += kZipEntrySize)
    zips.push_back(Le32(file + i));

  for (int32_t zip : zips) {
    std::string city, state;
    const bool found = LookupZip(zip, city, state);
    Check(city.size() <= kZipCityCodes);
    Check(state.empty() || state.size() == 2);
    if (found) {
      // The entry it matched is in the file: among the bytes written (an entry may run on
      // into the hole's zeros), or a zero entry of the hole.
      bool there = zip == 0 && static_cast<int64_t>(file_size / kZipEntrySize) + 1 < entries;
      for (size_t i = 0; !there && i < file_size && int64_t(i / kZipEntrySize) < entries;
           i += kZipEntrySize) {
        uint8_t head[4] = {};
        for (size_t b = 0; b < 4 && i + b < file_size; ++b) head[b] = file[i + b];
        there = Le32(head) == zip;
      }
      Check(there);
    }
  }

  // The search itself, over the same count: positions in range, about log2(N) + 2 reads.
  const int32_t n = entries > INT32_MAX ? INT32_MAX : static_cast<int32_t>(entries);
  for (int32_t zip : zips) {
    int reads = 0;
    ZipResult result;
    SearchZipEntries(n, zip, [&](int32_t position, ZipResult& entry) {
      Check(position >= 1 && position <= n);
      ++reads;
      entry.zip = static_cast<int32_t>(static_cast<uint32_t>(position) * 2654435761u);
      return true;
    }, result);
    Check(reads <= static_cast<int>(std::log2(std::max<int32_t>(n, 1))) + 3);
  }
  return 0;
}

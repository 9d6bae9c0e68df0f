/*
 * Checks the ZIP lookup from the packed 18-byte entry up to the file on disk. SearchZipEntries
 * gets its entries through a callback, so the tests can run it over a vector and record which
 * positions it reads. LookupZip does the same search on zips.db in the current folder and returns
 * the city in title case. Later tests damage the file, make single file operations fail, and
 * finally look up every ZIP of the shipped database.
 */
#include "lookup/zip_database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <vector>

#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

class ZipDatabaseTest : public QvlTest {};

struct Place {
  int32_t zip;
  const char* city;  // as stored: capitals and spaces
  const char* state;
};

// Packs the places in the order given, without sorting, so a test can also build a database that
// is out of order.
std::string ZipsDb(const std::vector<Place>& places) {
  std::string bytes;
  for (const Place& p : places) {
    const ZipEntryBytes e = EncodeZipEntry(p.zip, p.city, p.state);
    bytes.append(reinterpret_cast<const char*>(e.data()), e.size());
  }
  return bytes;
}

const std::vector<Place> kSeven = {
    {1001, "AGAWAM", "MA"},   {1002, "AMHERST", "MA"},       {1005, "BARRE", "MA"},
    {1010, "BRIMFIELD", "MA"}, {1020, "CHICOPEE", "MA"},     {1030, "FEEDING HILLS", "MA"},
    {1040, "HOLYOKE", "MA"},
};

// The search over an in-memory table, noting the positions it reads.
bool Search(const std::vector<Place>& places, int32_t zip, ZipResult& result,
            std::vector<int32_t>& read) {
  read.clear();
  return SearchZipEntries(static_cast<int32_t>(places.size()), zip,
                          [&](int32_t position, ZipResult& entry) {
                            read.push_back(position);
                            // Positions count from 1, as records of the search, while the vector
                            // counts from 0.
                            const Place& p = places[static_cast<size_t>(position - 1)];
                            entry = ZipResult{p.zip, p.city, p.state};
                            return true;
                          },
                          result);
}

TEST_F(ZipDatabaseTest, HalvingSearchOverSevenEntries) {
  // Position 4 is the middle of seven. For 1007 the search reads 1010 (too high), 1002 (too low)
  // and 1005, then reads position 3 again for the entry it reports as nearest. A hit has no such
  // second read. ZIPs of zero or below are refused before any read. For 101039 the last entry,
  // 1040, is 99999 away, which is already too far, so the result is empty.
  struct Case {
    int32_t zip;
    bool found;
    int32_t result_zip;  // 0: the empty result
    std::vector<int32_t> read;
  } cases[] = {
      {1010, true, 1010, {4}},
      {1001, true, 1001, {4, 2, 1}},
      {1040, true, 1040, {4, 6, 7}},
      {1007, false, 1005, {4, 2, 3, 3}},
      {1016, false, 1020, {4, 6, 5, 5}},
      {1000, false, 1001, {4, 2, 1, 1}},
      {1050, false, 1040, {4, 6, 7, 7}},
      {0, false, 0, {}},
      {-5, false, 0, {}},
      {1040 + 99999, false, 0, {4, 6, 7, 7}},  // nothing read is near enough
  };
  for (const Case& c : cases) {
    ZipResult result;
    std::vector<int32_t> read;
    EXPECT_EQ(Search(kSeven, c.zip, result, read), c.found) << c.zip;
    EXPECT_EQ(result.zip, c.result_zip) << c.zip;
    EXPECT_EQ(read, c.read) << c.zip;
  }

  WriteFile("zips.db", ZipsDb(kSeven));
  // The old values show that each call overwrites both strings: a miss leaves the nearest place in
  // them, and ZIP 0 leaves them empty.
  std::string city = "old", state = "xx";
  EXPECT_TRUE(LookupZip(1030, city, state));
  EXPECT_EQ(city, "Feeding Hills");
  EXPECT_EQ(state, "MA");
  EXPECT_FALSE(LookupZip(1016, city, state));
  EXPECT_EQ(city, "Chicopee");
  EXPECT_FALSE(LookupZip(0, city, state));
  EXPECT_EQ(city + state, "");
}

TEST_F(ZipDatabaseTest, OneEntryAndNoEntries) {
  const std::vector<Place> one = {{2134, "ALLSTON", "MA"}};
  ZipResult result;
  std::vector<int32_t> read;
  EXPECT_TRUE(Search(one, 2134, result, read));
  EXPECT_EQ(read, (std::vector<int32_t>{1}));
  // 90210 is 88076 away from the single entry, which is still reported as nearest; a distance of
  // 99999 is not.
  EXPECT_FALSE(Search(one, 90210, result, read));
  EXPECT_EQ(result.city, "ALLSTON");
  EXPECT_FALSE(Search(one, 2134 + 99999, result, read));
  EXPECT_EQ(result.city, "");

  EXPECT_FALSE(Search({}, 2134, result, read));
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(result.zip, 0);
}

TEST_F(ZipDatabaseTest, CitiesUnpackFromFiveBitCodes) {
  // The ZIP comes first, low byte first, the city's codes start at byte 4 and the state fills the
  // last two bytes. Codes are five bits, high bits first: 0x71 0x6F 0xBC begins 01110 00101 10111
  // 11011, which is 14, 5, 23, 27, or N, E, W and a blank.
  const uint8_t new_york[18] = {0, 0, 0, 0, 0x71, 0x6F, 0xBC, 0xBE, 0x4B, 0,
                                0, 0, 0, 0, 0,    0,    'N',  'Y'};
  ZipEntryBytes bytes;
  std::copy(std::begin(new_york), std::end(new_york), bytes.begin());
  bytes[0] = 0x56;  // 10070 = 0x2756
  bytes[1] = 0x27;
  const ZipResult e = DecodeZipEntry(bytes);
  EXPECT_EQ(e.zip, 10070);
  EXPECT_EQ(e.city, "NEW YORK");
  EXPECT_EQ(e.state, "NY");
  EXPECT_EQ(EncodeZipEntry(10070, "NEW YORK", "NY"), bytes);

  // Codes 1, 0, 2: a code 0 stands for nothing, wherever it is.
  ZipEntryBytes codes{};
  codes[4] = 0x08;  // 00001 00000 00010...
  codes[5] = 0x04;
  EXPECT_EQ(DecodeZipEntry(codes).city, "AB");
  EXPECT_EQ(DecodeZipEntry(ZipEntryBytes{}).city, "");
  // The 18th code ends at bit 90; the six bits after it carry nothing.
  ZipEntryBytes last = EncodeZipEntry(1, std::string(17, ' ') + "Z", "XX");
  // Bit 90 falls inside byte 15: eleven bytes from byte 4 on hold 88 bits, and the top two bits
  // here finish the 18th code. The mask 0x3F sets the six left over.
  last[15] |= 0x3F;
  EXPECT_EQ(DecodeZipEntry(last).city, std::string(17, ' ') + "Z");
  // Codes 28 to 31 are the characters after Z.
  EXPECT_EQ(DecodeZipEntry(EncodeZipEntry(1, "\\]^_", "XX")).city, "\\]^_");

  // Only a blank starts a new word. A letter after an apostrophe or an underscore becomes small,
  // and leading blanks stay.
  const std::pair<const char*, const char*> cases[] = {
      {"NEW YORK", "New York"}, {"AB", "Ab"},       {"o'NEIL", "O'neil"},
      {"  X", "  X"},           {"A B_C", "A B_c"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(TitleCase(in), out) << in;
}

TEST_F(ZipDatabaseTest, DamagedDatabasesNeverStopTheProgram) {
  std::string city, state;
  const std::string seven = ZipsDb(kSeven);
  // A partial entry at the end is not an entry: 1040 is then out of reach.
  WriteFile("zips.db", seven.substr(0, 6 * 18 + 10));
  // 118 bytes hold six whole entries, so the last one in reach is 1030, and that is what the miss
  // reports.
  EXPECT_FALSE(LookupZip(1040, city, state));
  EXPECT_EQ(city, "Feeding Hills");
  EXPECT_TRUE(LookupZip(1001, city, state));

  WriteFile("zips.db", "");
  EXPECT_FALSE(LookupZip(1001, city, state));
  EXPECT_EQ(city + state, "");
  WriteFile("zips.db", "short");
  EXPECT_FALSE(LookupZip(1001, city, state));
  EXPECT_EQ(city + state, "");

  // Out of order, the search goes where the numbers send it and reports what it met.
  WriteFile("zips.db", ZipsDb({{1040, "HOLYOKE", "MA"}, {1001, "AGAWAM", "MA"},
                               {1030, "FEEDING HILLS", "MA"}}));
  EXPECT_FALSE(LookupZip(1040, city, state));  // reads 2 (1001), then 3 (1030) twice
  EXPECT_EQ(city, "Feeding Hills");

  std::remove("zips.db");
  EXPECT_FALSE(LookupZip(1001, city, state));
  EXPECT_EQ(city + state, "");
  mkdir("zips.db", 0755);
  EXPECT_FALSE(LookupZip(1001, city, state));
  EXPECT_EQ(city + state, "");
  rmdir("zips.db");

  // A failing read anywhere on the search path gives the empty result and leaves no error
  // behind for the next file operation.
  WriteFile("zips.db", seven);
  int failed = 0;
  // 1001 is found by reading positions 4, 2 and 1, so the lookup needs eight operations before its
  // answer is known. Counting to 12 also covers faults that come too late to matter.
  for (int nth = 1; nth <= 12; ++nth) {
    city.assign(1, '?');  // not = "?": GCC 12 sees an overlapping copy there (-Wrestrict)
    state.assign(1, '?');
    InjectFileFault(nth, EIO);
    const bool found = LookupZip(1001, city, state);
    // The fault must be gone before the reopening below, which would otherwise meet it itself.
    ClearFileFaults();
    if (found) {
      EXPECT_EQ(city + "," + state, "Agawam,MA") << nth;  // the fault missed, or hit the close
    } else {
      ++failed;
      EXPECT_EQ(city + state, "") << nth;
    }
    // Opening the file again would stop the program if the lookup had left an error pending.
    DosFile f;
    FileOpenRead(f, "zips.db", 18);
    FileClose(f);
  }
  EXPECT_GE(failed, 8) << "open, size, and a seek and a read for each of three entries";
}

// The shipped database: sorted, one entry per ZIP, and every ZIP found within log2(N) + 2
// reads.
TEST_F(ZipDatabaseTest, ShippedDatabaseFindsEveryZip) {
  const std::string bytes = ReadFile(QVL_SOURCE_DIR "/data/zips.db");
  ASSERT_EQ(bytes.size() % 18, 0u);
  std::vector<ZipResult> entries(bytes.size() / 18);
  ASSERT_GT(entries.size(), 40000u);
  for (size_t i = 0; i < entries.size(); ++i) {
    ZipEntryBytes e;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(i * 18), 18, e.begin());
    entries[i] = DecodeZipEntry(e);
    if (i > 0) {
      // Strictly rising ZIPs rule out duplicates as well as wrong order.
      ASSERT_LT(entries[i - 1].zip, entries[i].zip) << i;
    }
  }
  const int32_t n = static_cast<int32_t>(entries.size());
  // For 40001 entries the limit is about 17.3, so 17 reads pass and 18 fail.
  const double limit = std::log2(n) + 2;
  int most = 0;
  for (const ZipResult& wanted : entries) {
    int reads = 0;
    ZipResult result;
    const bool found = SearchZipEntries(n, wanted.zip, [&](int32_t position, ZipResult& entry) {
      ++reads;
      entry = entries[static_cast<size_t>(position - 1)];
      return true;
    }, result);
    ASSERT_TRUE(found) << wanted.zip;
    most = std::max(most, reads);
  }
  EXPECT_LE(most, limit);

  // Until here the search ran on decoded entries in memory; the last lookups go through the file.
  WriteFile("zips.db", bytes);
  std::string city, state;
  EXPECT_TRUE(LookupZip(10001, city, state));
  EXPECT_EQ(city + "," + state, "New York,NY");
  EXPECT_TRUE(LookupZip(2134, city, state));
  EXPECT_EQ(state, "MA");
}

}  // namespace

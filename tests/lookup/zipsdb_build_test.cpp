// The zips.db builder in tools/, run as the program it is.
#include <unistd.h>

#include "lookup/zip_database.h"
#include "support/qvl_test.h"

namespace {

using ZipsDbBuildTest = QvlTest;

// Writes the list to in.csv and runs the builder in a child process, which execl replaces with the
// tool. The caller gets the exit code and error text, and the result is in zips.db.
ChildResult Build(const std::string& csv) {
  WriteFile("in.csv", csv);
  return RunInChild([] {
    const char* tool = QVL_BINARY_DIR "/tools/zipsdb_build";
    execl(tool, tool, "in.csv", "zips.db", static_cast<char*>(nullptr));
    // Reached only if execl fails, so a tool that could not be started shows as exit code 127 and
    // not as a failed build.
    _exit(127);
  });
}

TEST_F(ZipsDbBuildTest, EntriesComeOutSortedOnePerZipWithCitiesInTheCodesAlphabet) {
  ChildResult r = Build(
      "zip,city,state\r\n"
      "10001,New York,NY\r\n"
      "02134,Allston,ma\r\n"
      "27101,Winston-Salem,NC\n"
      "\n"
      "63101,\"St. Louis, Downtown\",MO\n"
      "10001,Duplicate,NY\n"
      "96701,Aiea/Pearl City O'ahu 96701,HI\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = ReadFile("zips.db");
  ASSERT_EQ(bytes.size(), 5 * 18u);
  // Six rows make five entries, because the second 10001 is dropped and the first city stays.
  // Hyphens and slashes become blanks, while periods and apostrophes vanish. The last city would
  // go on as OAHU but is cut at 18 characters, all that an entry holds.
  const struct {
    int32_t zip;
    const char* city;
    const char* state;
  } expected[] = {{2134, "ALLSTON", "MA"},
                  {10001, "NEW YORK", "NY"},
                  {27101, "WINSTON SALEM", "NC"},
                  {63101, "ST LOUIS DOWNTOWN", "MO"},
                  {96701, "AIEA PEARL CITY OA", "HI"}};
  for (size_t i = 0; i < 5; ++i) {
    const ZipEntryBytes want = EncodeZipEntry(expected[i].zip, expected[i].city, expected[i].state);
    EXPECT_EQ(bytes.substr(i * 18, 18), std::string(want.begin(), want.end())) << expected[i].city;
  }
}

TEST_F(ZipsDbBuildTest, MalformedLinesStopTheBuildWithTheirLineNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"1234,Short,MA\n", "in.csv:1: ZIP code \"1234\" is not five digits"},
      {"02134,Allston,MA\n0213x,Allston,MA\n", "in.csv:2: ZIP code \"0213x\" is not five digits"},
      {"02134,Allston\n", "in.csv:1: expected 3 fields (zip,city,state), found 2"},
      {"02134,Allston,MA,US\n", "in.csv:1: expected 3 fields (zip,city,state), found 4"},
      {"02134,123,MA\n", "in.csv:1: city \"123\" has no letters"},
      {"02134,Allston,Mass\n", "in.csv:1: state \"Mass\" is not two letters"},
      {"02134,\"Allston,MA\n", "in.csv:1: unbalanced quotes"},
  };
  for (const auto& [csv, message] : cases) {
    // The old content must survive every failed build, even when the first line is good and the
    // second is not, so no output may be started before the whole list has been checked.
    WriteFile("zips.db", "previous");
    ChildResult r = Build(csv);
    EXPECT_EQ(r.exit_code, 1) << csv;
    EXPECT_EQ(r.err, std::string(message) + "\n") << csv;
    EXPECT_EQ(ReadFile("zips.db"), "previous") << "nothing written: " << csv;
  }
}

}  // namespace

namespace {

// The shipped database is exactly what the builder makes of the shipped list.
TEST_F(ZipsDbBuildTest, ShippedDatabaseIsRebuiltFromItsSource) {
  ChildResult r = RunInChild([] {
    const char* tool = QVL_BINARY_DIR "/tools/zipsdb_build";
    execl(tool, tool, QVL_SOURCE_DIR "/data/zips.csv", "zips.db", static_cast<char*>(nullptr));
    _exit(127);
  });
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files, each more than 700 KB
  // of binary data.
  EXPECT_TRUE(ReadFile("zips.db") == ReadFile(QVL_SOURCE_DIR "/data/zips.db"));
}

}  // namespace

/*
 * Checks the layout of the area code table and the two lookups, code to state and state to codes.
 * The first test walks the table once and carries forward the codes, the states and the last index
 * of each state. The second gives both lookups keys that match, parts of keys and unknown ones; a
 * key without a match must give an empty string.
 */
#include "lookup/area_codes.h"

#include <map>
#include <set>

#include "support/qvl_test.h"

namespace {

using AreaCodesTest = QvlTest;

TEST_F(AreaCodesTest, TableHoldsEachCodeOnceAndEachStateInOneRun) {
  std::set<std::string> codes;
  std::map<std::string, size_t> last_of_state;
  std::set<std::string> states;
  for (size_t i = 0; i < AreaCodeTable.size(); ++i) {
    ASSERT_NE(AreaCodeTable[i], nullptr) << i;
    const std::string entry = AreaCodeTable[i];
    ASSERT_EQ(entry.size(), 5u) << i;
    EXPECT_TRUE(codes.insert(entry.substr(0, 3)).second) << entry;
    const std::string state = entry.substr(3);
    if (last_of_state.count(state)) {
      // A state met before must have been in the entry just above, or its codes are split into two
      // runs. At index 0 the map is still empty, so i - 1 cannot wrap.
      EXPECT_EQ(last_of_state[state], i - 1) << entry;
    }
    last_of_state[state] = i;
    states.insert(state);
  }
  EXPECT_EQ(states.size(), 51u);
  EXPECT_EQ(std::string(AreaCodeTable.front()), "205AL");
  EXPECT_EQ(std::string(AreaCodeTable[1]), "907AK");
  EXPECT_EQ(std::string(AreaCodeTable.back()), "307WY");
}

TEST_F(AreaCodesTest, LookupsMatchWholeKeysExactly) {
  const std::pair<const char*, const char*> states[] = {
      {"904", "FL"}, {"212", "NY"}, {"205", "AL"}, {"307", "WY"},
      {"310", ""},   {"90", ""},    {"9040", ""},  {"", ""}};
  for (const auto& [code, state] : states) EXPECT_EQ(StateForAreaCode(code), state) << code;

  const std::pair<const char*, const char*> codes[] = {
      {"FL", "305407813904"},
      {"NY", "315516518607716914212718"},
      {"CA", "209213408415619707714805818916"},
      {"DC", "202"},
      {"fl", ""},
      {"PR", ""},
      {"FLA", ""},
      {"F", ""}};
  for (const auto& [state, list] : codes) EXPECT_EQ(AreaCodesForState(state), list) << state;
}

}  // namespace

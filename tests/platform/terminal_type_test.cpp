/*
 * Checks by terminal name who gets the key reporting switches: a known family name counts alone or
 * before a hyphen, so xterm-256color takes them and xtermjunk does not.
 */
#include "platform/terminal_type.h"

#include <gtest/gtest.h>

TEST(TerminalType, KeyReportingSwitchesGoOnlyToTheFamiliesThatTakeThem) {
  const std::pair<const char*, bool> cases[] = {
      {"xterm", true},        {"xterm-256color", true}, {"tmux-256color", true},
      {"screen", true},       {"kitty", true},          {"foot-direct", true},
      {"vt100", false},       {"vt220", false},         {"linux", false},
      {"linux-16color", false}, {"dumb", false},        {"xtermjunk", false},
      {"", false},
  };
  for (const auto& [term, takes] : cases) EXPECT_EQ(TakesKeyReportingSwitches(term), takes) << term;
}

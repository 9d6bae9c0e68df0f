#pragma once
// The built-in table of U.S. telephone area codes and their states, as of April 1993.
#include <array>
#include <string>

// Each entry is the three-digit code followed by the state's two letters ("205AL"). The order
// is the table's own and shows in every list of codes.
extern const std::array<const char*, 112> AreaCodeTable;

// The state of the first entry whose code equals area_code exactly; empty when none does.
std::string StateForAreaCode(const std::string& area_code);
// Every code of the state, three characters each, joined in table order; empty when none.
std::string AreaCodesForState(const std::string& state);

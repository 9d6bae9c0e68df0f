#pragma once
// The current book as the shell knows it: its file name and its display title. Only start-up
// and SwitchBook change them; the record operations go by the setting currentfile instead.
#include <string>

extern std::string CurrentBookFile;
extern std::string CurrentBookTitle;

inline constexpr const char* kPersonalTitle = "Quorvel";
inline constexpr const char* kBusinessTitle = " Business Records";
inline constexpr const char* kMiscTitle = "   Misc Records";

void ResetBookStateForTest();

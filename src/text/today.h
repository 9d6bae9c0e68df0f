#pragma once
// Today's date as the system writes it, for the screens and the files alike.
#include <string>

// Today as MM/DD/YY.
std::string TodayText();

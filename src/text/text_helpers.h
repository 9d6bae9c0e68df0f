#pragma once
// The small text routines the system shares, from the screens to the file readers: numbers
// as text, two-digit fields, padding, and the case of a to z (the only letters whose case
// the system knows; code page 437's others match only themselves).
#include <cstdint>
#include <string>
#include <string_view>

std::string NumberText(int32_t n);
// n and the word for n of them: "1 contact", "2 contacts".
std::string Counted(int64_t n, std::string_view one, std::string_view many);
// The last two decimal digits of n, with a leading zero below ten: 7 is "07", 1994 is "94".
std::string TwoDigits(int n);
// The last two digits of n >= 0 written at to[0] and to[1].
void PutTwoDigits(char* to, int n);
// text cut or filled with blanks to n characters (0 to 255).
std::string PadRight(const std::string& text, int n);
// n times c (0 to 255).
std::string RepeatChar(char c, int n);
std::string UpperCase(const std::string& text);
// a to z as A to Z; every other character kept.
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Whether two texts are the same but for the case of a to z.
bool SameText(std::string_view a, std::string_view b);

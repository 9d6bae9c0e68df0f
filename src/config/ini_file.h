#pragma once
// The settings file: key=value lines, read afresh at every use and rewritten whole at every
// write. Every caller passes "qvl.ini".
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct IniSetting {
  const char* key;
  const char* value;
};

std::string IniReadString(const std::string& key, const std::string& file_name);
// What IniReadString gives for each of keys, the file read once.
std::vector<std::string> IniReadStrings(std::span<const std::string> keys,
                                        const std::string& file_name);
void IniWriteString(const std::string& key, const std::string& value, const std::string& file_name);
// Several settings of distinct keys in one rewrite of the file: it comes out as writing them
// one by one in that order with IniWriteString would leave it.
void IniWriteStrings(std::span<const IniSetting> settings, const std::string& file_name);
int32_t IniReadInteger(const std::string& key, const std::string& file_name);
void IniWriteInteger(const std::string& key, int32_t value, const std::string& file_name);
// The number conversion of every integer setting: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal digits, and nothing after; false for anything else.
bool IniParseInteger(const std::string& text, int32_t& value);
// The line that holds a setting in the file (without its line end).
std::string IniSettingLine(const std::string& key, const std::string& value);
// The file opens for reading and writing; never fails.
bool FileExists(const std::string& file_name);

inline constexpr const char* kIniFileName = "qvl.ini";
// The settings file's rewrite goes through a work file named after it: "qvl.ini" gives
// "qvl.tmp", a name without a dot gives "tmp".
std::string TempFileName(const std::string& file_name);

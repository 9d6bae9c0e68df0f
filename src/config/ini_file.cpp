#include "config/ini_file.h"

#include <limits>

#include "platform/dos_file.h"
#include "platform/run_time_error.h"
#include "screen/video.h"

namespace {

constexpr size_t kMaxLine = 255;

// The settings file's rewrite goes through a work file named after it: "qvl.ini" gives
// "qvl.tmp", a name without a dot gives "tmp".
std::string TempFileName(const std::string& file_name) {
  size_t dot = file_name.find('.');
  return (dot == std::string::npos ? std::string() : file_name.substr(0, dot + 1)) + "tmp";
}

// The value of the first line whose key matches; the colon form only where asked for.
bool FindSetting(const std::string& key, const std::string& file_name, bool allow_colon,
                 std::string& value) {
  if (!FileExists(file_name)) return false;
  const std::string wanted = UpperCase(key);
  DosFile f;
  TextOpenRead(f, file_name);
  bool found = false;
  while (!found && !TextEof(f)) {
    std::string line = TextReadLine(f, kMaxLine);
    size_t sep = line.find('=');
    if (sep == std::string::npos && allow_colon) sep = line.find(':');
    if (sep == std::string::npos) continue;
    if (UpperCase(line.substr(0, sep)) == wanted) {
      value = line.substr(sep + 1);
      found = true;
    }
  }
  FileClose(f);
  return found;
}

}  // namespace

bool IniParseInteger(const std::string& text, int32_t& out) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  const int64_t limit = negative ? int64_t{std::numeric_limits<int32_t>::max()} + 1
                                 : int64_t{std::numeric_limits<int32_t>::max()};
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

bool FileExists(const std::string& file_name) { return FileOpensReadWrite(file_name); }

std::string IniReadString(const std::string& key, const std::string& file_name) {
  std::string value;
  FindSetting(key, file_name, true, value);
  return value;
}

int32_t IniReadInteger(const std::string& key, const std::string& file_name) {
  std::string text;
  int32_t value = -1;
  if (!FindSetting(key, file_name, false, text) || !IniParseInteger(text, value)) return -1;
  return value;
}

void IniWriteString(const std::string& key, const std::string& value,
                    const std::string& file_name) {
  // A settings file the user has made read-only stays as it is.
  FileCheckReplaceable(file_name);
  const bool exists = FileExists(file_name);
  // A settings file that is there but cannot be opened is never emptied by creating it anew.
  if (!exists && FileNameTaken(file_name))
    RunTimeError(kDosAccessDenied, "open " + file_name + " (cannot be read and written)");

  const std::string upper_key = UpperCase(key);
  const std::string setting = IniSettingLine(key, value);
  const std::string temp_name = TempFileName(file_name);
  DosFile source, temp;
  if (exists) TextOpenRead(source, file_name);
  TextCreate(temp, temp_name);
  bool matched = false;
  if (exists) {
    while (!TextEof(source)) {
      std::string line = TextReadLine(source, kMaxLine);
      size_t eq = line.find('=');
      if (eq != std::string::npos && UpperCase(line.substr(0, eq)) == upper_key) {
        TextWriteLine(temp, setting);
        matched = true;
      } else {
        TextWriteLine(temp, line);
      }
    }
  }
  if (!matched) TextWriteLine(temp, setting);
  if (exists) FileClose(source);
  FileClose(temp);
  FileReplace(temp_name, file_name);
}

std::string IniSettingLine(const std::string& key, const std::string& value) {
  return UpperCase(key) + "=" + value;
}

void IniWriteInteger(const std::string& key, int32_t value, const std::string& file_name) {
  IniWriteString(key, NumberText(value), file_name);
}

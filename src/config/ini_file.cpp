/*
 * Finds settings by key in a text file and rewrites that file with changed ones. Reads go through
 * FindSettings, which scans the file once for all the keys asked for and stops when each has a
 * value; the string and integer readers differ in the separators they accept and in what they give
 * for a missing key. Writes go through IniWriteStrings, which copies the file line by line into a
 * replacement. Nothing is cached between calls, and keys match without regard to case.
 */
#include "config/ini_file.h"

#include <limits>
#include <optional>

#include "platform/dos_file.h"
#include "platform/file_replacement.h"
#include "platform/run_time_error.h"
#include "text/text_helpers.h"

namespace {

constexpr size_t kMaxLine = 255;

// For each key, the value of the first line whose key matches it, if any; the colon form
// only where asked for.
std::vector<std::optional<std::string>> FindSettings(std::span<const std::string> keys,
                                                     const std::string& file_name,
                                                     bool allow_colon) {
  std::vector<std::optional<std::string>> values(keys.size());
  DosFile f;
  if (!TextOpenReadWritable(f, file_name)) return values;  // FileExists says no
  std::vector<std::string> wanted;
  for (const std::string& key : keys) wanted.push_back(UpperCase(key));
  size_t missing = keys.size();
  while (missing > 0 && !TextEof(f)) {
    std::string line = TextReadLine(f, kMaxLine);
    size_t sep = line.find('=');
    // The colon counts only in a line without "=": "a:b=c" has the key "a:b", not "a".
    if (sep == std::string::npos && allow_colon) sep = line.find(':');
    if (sep == std::string::npos) continue;
    const std::string key = UpperCase(line.substr(0, sep));
    // There is no break after a match, so a key asked for twice gets its value in both places. A
    // slot already filled is passed over, which makes the first matching line win.
    for (size_t k = 0; k < wanted.size(); ++k)
      if (!values[k] && wanted[k] == key) {
        values[k] = line.substr(sep + 1);
        --missing;
      }
  }
  FileClose(f);
  return values;
}

}  // namespace

// A sign comes before the "$", so "-$10" gives -16. The output is written only on success; a
// caller's preset value survives a failure.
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
  // Blanks, a sign or a "$" with no digit after them are no number.
  if (i == text.size()) return false;
  // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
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
    // Checking after each digit keeps value small enough that the next multiplication cannot
    // overflow 64 bits. "$FFFFFFFF" is therefore refused rather than wrapped to -1.
    if (value > limit) return false;
  }
  out = static_cast<int32_t>(negative ? -value : value);
  return true;
}

bool FileExists(const std::string& file_name) { return FileOpensReadWrite(file_name); }

std::string IniReadString(const std::string& key, const std::string& file_name) {
  return IniReadStrings({&key, 1}, file_name)[0];
}

// Values come back in the order of keys. A missing key, or a file that does not open, gives an
// empty string, just as a line with nothing after its separator does.
std::vector<std::string> IniReadStrings(std::span<const std::string> keys,
                                        const std::string& file_name) {
  std::vector<std::string> values;
  for (const std::optional<std::string>& value : FindSettings(keys, file_name, true))
    values.push_back(value.value_or(""));
  return values;
}

// Only the "=" form counts here. The result -1 stands for a missing key and for text that is no
// number, so a stored -1 cannot be told from either.
int32_t IniReadInteger(const std::string& key, const std::string& file_name) {
  const std::optional<std::string> text = FindSettings({&key, 1}, file_name, false)[0];
  int32_t value = -1;
  if (!text || !IniParseInteger(*text, value)) return -1;
  return value;
}

std::string TempFileName(const std::string& file_name) {
  size_t dot = file_name.find('.');
  return (dot == std::string::npos ? std::string() : file_name.substr(0, dot + 1)) + "tmp";
}

void IniWriteString(const std::string& key, const std::string& value,
                    const std::string& file_name) {
  const IniSetting setting{key.c_str(), value.c_str()};
  IniWriteStrings({&setting, 1}, file_name);
}

void IniWriteStrings(std::span<const IniSetting> settings, const std::string& file_name) {
  // A settings file the user has made read-only stays as it is.
  FileCheckReplaceable(file_name);
  const bool exists = FileExists(file_name);
  // A settings file that is there but cannot be opened is never emptied by creating it anew.
  if (!exists && FileNameTaken(file_name))
    RunTimeError(kDosAccessDenied, "open " + file_name + " (cannot be read and written)");

  std::vector<std::string> upper_keys, setting_lines;
  for (const IniSetting& setting : settings) {
    upper_keys.push_back(UpperCase(setting.key));
    setting_lines.push_back(IniSettingLine(setting.key, setting.value));
  }
  std::vector<bool> matched(settings.size(), false);
  // A settings file that is a link (kept among dotfiles) is replaced where the link leads.
  DosFile source, temp;
  if (exists) TextOpenRead(source, file_name);
  TextCreateReplacing(temp, file_name, TempFileName);
  while (exists && !TextEof(source)) {
    std::string line = TextReadLine(source, kMaxLine);
    const size_t eq = line.find('=');
    // The value settings.size() means that the line holds none of the settings and is copied as it
    // is.
    size_t k = settings.size();
    if (eq != std::string::npos) {
      const std::string key = UpperCase(line.substr(0, eq));
      k = 0;
      while (k < settings.size() && upper_keys[k] != key) ++k;
    }
    if (k < settings.size()) matched[k] = true;
    // Each line with a matching key is replaced, so repeated lines of one key all end up with the
    // new value.
    TextWriteLine(temp, k < settings.size() ? setting_lines[k] : line);
  }
  // The settings no line held follow the file's own lines, in their order.
  for (size_t k = 0; k < settings.size(); ++k)
    if (!matched[k]) TextWriteLine(temp, setting_lines[k]);
  if (exists) FileClose(source);
  FileClose(temp);
}

// The key is written in capitals: setting "comport" to 3 turns the line "comport=2" into
// "COMPORT=3".
std::string IniSettingLine(const std::string& key, const std::string& value) {
  return UpperCase(key) + "=" + value;
}

void IniWriteInteger(const std::string& key, int32_t value, const std::string& file_name) {
  IniWriteString(key, NumberText(value), file_name);
}

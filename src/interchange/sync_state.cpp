/*
 * Saves and loads the sync state as text: a heading, a folder line, then one tab-separated line
 * for each pair. Writing escapes the texts and sends the lines through a work file that then takes
 * the real name; reading splits each line, undoes the escapes and stops at the first line that
 * doesn't fit. Both directions take the field columns in the order of kSyncedFields, so a change
 * to that order or to the columns changes the format that kHeading names.
 */
#include "interchange/sync_state.h"

#include <charconv>
#include <string_view>

#include "interchange/line_input.h"
#include "interchange/sync_fields.h"
#include "platform/dos_file.h"

namespace {

constexpr const char* kHeading = "qvl sync state 1";
// With the 18 synced fields a pair line has exactly 25 columns, and synced field i stands in
// column 7 + i.
constexpr size_t kFixedColumns = 7;  // "pair", file, uid, number, size, time, inode

// Texts go out with every byte below 33, the backslash and 127 as \xx in hex, so a column
// never holds the tab between columns and a line never breaks.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Unsigned, so that bytes of 128 and more pass through as they are instead of counting as
    // below 33, and the shift gives an index from 0 to 15. A blank (32) goes out as \20.
    const auto b = static_cast<uint8_t>(c);
    if (b < 33 || b == '\\' || b == 127) {
      out += '\\';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

// Takes lower-case digits only, the ones AppendEscaped writes; -1 for anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "\20" has i + 2 = 2 below its size of 3, while "\2" is
    // refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

template <typename T>
bool Number(std::string_view text, T& value) {
  // The number must fill the whole column, so an empty column, trailing characters or a value too
  // large for T all fail.
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  return err == std::errc() && end == text.data() + text.size();
}

void SplitColumns(std::string_view line, std::vector<std::string_view>& columns) {
  columns.clear();
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    // Empty columns are kept, and even an empty line gives one, so columns[0] always exists for
    // the caller.
    columns.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

}  // namespace

bool ReadSyncState(const std::string& name, SyncState& state, int64_t& line_number, std::string& reason) {
  state = SyncState();
  line_number = 0;
  if (!FileNameTaken(name)) return true;
  DosFile f;
  FileOpenRead(f, name, 1);
  LineInput in = LinesOfFile(f);
  std::string_view line;
  std::vector<std::string_view> columns;
  std::string text;
  bool ok = true;
  auto fail = [&](const char* why) {
    reason = why;
    ok = false;
  };
  while (ok && ReadInputLine(in, line)) {
    line_number = in.line_number;
    if (line_number == 1) {
      if (line != kHeading) fail("not a sync state of this version");
      continue;
    }
    SplitColumns(line, columns);
    if (columns[0] == "folder" && columns.size() == 2) {
      if (!Unescape(columns[1], state.folder)) fail("a damaged folder name");
      continue;
    }
    if (columns[0] != "pair" || columns.size() != kFixedColumns + kSyncedFieldCount) {
      fail("neither a folder nor a pair");
      continue;
    }
    SyncPair pair;
    if (!Unescape(columns[1], pair.file) || !Unescape(columns[2], pair.uid) || !Unescape(columns[3], pair.record_no) ||
        !Number(columns[4], pair.stamp.size) || !Number(columns[5], pair.stamp.mtime_ns) ||
        !Number(columns[6], pair.stamp.inode) || pair.file.empty() || pair.record_no.size() > 5) {
      fail("a damaged pair");
      continue;
    }
    for (size_t i = 0; i < kSyncedFieldCount && ok; ++i) {
      const ContactField& field = *kSyncedFields[i];
      // SetRecordField would cut a longer text without a word, so the length is checked first.
      if (!Unescape(columns[kFixedColumns + i], text) || text.size() > field.capacity) {
        fail("a damaged field");
        break;
      }
      SetRecordField(pair.base, field, text);
    }
    if (ok) state.pairs.push_back(std::move(pair));
  }
  // Failures leave the loop through ok instead of returning, so the file is closed on that path
  // too.
  FileClose(f);
  return ok;
}

void WriteSyncState(const std::string& name, const SyncState& state) {
  std::string text = std::string(kHeading) + "\n";
  text += "folder\t";
  AppendEscaped(text, state.folder);
  text += '\n';
  const std::string work = name + "$";
  DosFile f;
  TextCreate(f, work);
  for (const SyncPair& pair : state.pairs) {
    text += "pair\t";
    AppendEscaped(text, pair.file);
    text += '\t';
    AppendEscaped(text, pair.uid);
    text += '\t';
    AppendEscaped(text, pair.record_no);
    text += '\t' + std::to_string(pair.stamp.size) + '\t' + std::to_string(pair.stamp.mtime_ns) + '\t' +
            std::to_string(pair.stamp.inode);
    for (const ContactField* field : kSyncedFields) {
      text += '\t';
      AppendEscaped(text, FieldValue(pair.base, *field));
    }
    text += '\n';
    if (text.size() >= 64 * 1024) {
      TextWrite(f, text);
      text.clear();
    }
  }
  TextWrite(f, text);
  FileClose(f);
  FileReplace(work, name);
}

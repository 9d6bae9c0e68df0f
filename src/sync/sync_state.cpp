/*
 * Turns a SyncState into lines of tab-separated text and back. Reading goes in two passes over the
 * same file: ReadSyncState fills the pairs and stops at the bases line, and LoadSyncBases opens
 * the file again when a base is needed and hands the lines after it to the pairs by position
 * alone. Between the two passes the pairs must therefore keep their number and order.
 * WriteSyncState puts out both parts from memory, so the bases have to be loaded before it is
 * called.
 */
#include "sync/sync_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "interchange/line_input.h"
#include "interchange/sync_fields.h"
#include "platform/dos_file.h"
#include "platform/file_replacement.h"
#include "platform/plain_files.h"

namespace {

constexpr const char* kHeading = "qvl sync state 1";
constexpr const char* kBasesLine = "bases";
// Never an escaped text, whose backslashes each have two hex digits after them.
constexpr std::string_view kUidIsFileStem = "\\=";

std::string StateWorkFileName(const std::string& state) { return state + "$"; }

// Cuts at the last dot only: "a.b.vcf" gives "a.b", and a name without a dot is its own stem.
std::string_view FileStem(std::string_view file) {
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? file : file.substr(0, dot);
}
constexpr size_t kPairColumns = 8;  // "pair", file, uid, number, size, time, inode, hash

// Texts go out with every byte below 32, the backslash and 127 as \xx in hex, so a column
// never holds the tab between columns and a line never breaks.
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : text) {
    // Taken as unsigned, since a plain char may be signed: the bytes of UTF-8 letters would then
    // be negative, pass as below 32 and be escaped.
    const auto b = static_cast<uint8_t>(c);
    if (b < 32 || b == '\\' || b == 127) {
      out += '\\';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

// Lower case only, as AppendEscaped writes it; a capital counts as damage.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes AppendEscaped. On false, out may hold the part before the damage, so a caller that goes
// on must clear it.
bool Unescape(std::string_view text, std::string& out) {
  if (text.find('\\') == std::string_view::npos) {
    out.assign(text);
    return true;
  }
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Both digits must still be inside the text: "\09" is a tab, "\0" at the end is refused.
    if (i + 2 >= text.size()) return false;
    const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
    i += 2;
  }
  return true;
}

// The whole text must be the number: an empty column, "12x", a leading blank or a value too big
// for T all give false.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return err == std::errc() && end == text.data() + text.size();
}

// The columns of a line, the last of them taking the rest of the line once there are most.
void SplitColumns(std::string_view line, size_t most, std::vector<std::string_view>& columns) {
  columns.clear();
  size_t start = 0;
  while (true) {
    // In the last column tabs are no longer looked for, so a pair line with a ninth column keeps
    // it in the hash, where Number refuses the tab.
    const size_t tab = columns.size() + 1 == most ? std::string_view::npos : line.find('\t', start);
    columns.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
}

}  // namespace

bool ReadSyncState(const std::string& name, SyncState& state, int64_t& line_number, std::string& reason) {
  state = SyncState();
  line_number = 0;
  state.file = name;
  // A missing file leaves bases_loaded true, so LoadSyncBases will not try to open it.
  if (!FileNameTaken(name)) return true;
  DosFile f;
  FileOpenRead(f, name, 1);
  // Only a guess to save regrowing: a file of 1,000,000 bytes reserves room for 5,000 pairs, and
  // more still fit.
  state.pairs.reserve(static_cast<size_t>(f.size_bytes / 200));
  LineInput in = LinesOfFile(f);
  std::string_view line;
  std::vector<std::string_view> columns;
  bool ok = true;
  auto fail = [&](const char* why) {
    reason = why;
    ok = false;
  };
  // ok is tested first, so nothing is read after a failure and line_number stays at the damaged
  // line.
  while (ok && ReadInputLine(in, line)) {
    line_number = in.line_number;
    if (line_number == 1) {
      if (line != kHeading) fail("not a sync state of this version");
      continue;
    }
    if (line == kBasesLine) break;  // read when a contact changed
    SplitColumns(line, kPairColumns, columns);
    if (columns[0] == "folder" && columns.size() == 2) {
      if (!Unescape(columns[1], state.folder)) fail("a damaged folder name");
      continue;
    }
    if (columns[0] != "pair" || columns.size() != kPairColumns) {
      fail("neither a folder nor a pair");
      continue;
    }
    SyncPair pair;
    // Most UIDs are their file's name: the state says so instead of holding them twice.
    pair.uid_is_file_stem = columns[2] == kUidIsFileStem;
    // The stem mark is compared as it stands in the file and never unescaped, because Unescape
    // would refuse it. The uid of such a pair stays empty.
    if (!Unescape(columns[1], pair.file) || (!pair.uid_is_file_stem && !Unescape(columns[2], pair.uid)) ||
        !Unescape(columns[3], pair.record_no) ||
        !Number(columns[4], pair.stamp.size) || !Number(columns[5], pair.stamp.mtime_ns) ||
        !Number(columns[6], pair.stamp.inode) || !Number(columns[7], pair.base_hash, 16) || pair.file.empty() ||
        pair.record_no.size() > 5) {
      fail("a damaged pair");
      continue;
    }
    state.pairs.push_back(std::move(pair));
  }
  FileClose(f);
  // Pairs without the bases line mean a file cut short. Without pairs there are no fields to miss.
  if (ok && line != kBasesLine && !state.pairs.empty()) fail("the pairs' fields are missing");
  state.bases_loaded = state.pairs.empty();
  return ok;
}

std::string SyncStateFolder(const std::string& name) {
  DosFile f;
  if (!FileOpenReadable(f, name, 1)) return {};
  LineInput in = LinesOfFile(f);
  std::string_view line;
  std::string folder;
  std::vector<std::string_view> columns;
  // Relies on the folder being the second line, where WriteSyncState puts it.
  if (ReadInputLine(in, line) && line == kHeading && ReadInputLine(in, line)) {
    SplitColumns(line, kPairColumns, columns);
    if (columns.size() != 2 || columns[0] != "folder" || !Unescape(columns[1], folder)) folder.clear();
  }
  FileClose(f);
  return folder;
}

bool LoadSyncBases(SyncState& state, int64_t& line_number, std::string& reason) {
  // Makes repeated calls cheap: Sync::BaseOf calls this for every base it gives out.
  if (state.bases_loaded) return true;
  DosFile f;
  FileOpenRead(f, state.file, 1);
  LineInput in = LinesOfFile(f);
  std::string_view line;
  bool in_bases = false, ok = true;
  size_t next = 0;
  while (ok && ReadInputLine(in, line)) {
    line_number = in.line_number;
    if (!in_bases) {
      in_bases = line == kBasesLine;
      continue;
    }
    // A line too many is caught before pairs is indexed with it. Tabs inside a field are escaped,
    // so the tabs counted are just those between the fields.
    if (next == state.pairs.size() ||
        std::count(line.begin(), line.end(), '\t') != static_cast<std::ptrdiff_t>(kSyncedFieldCount - 1)) {
      reason = "a damaged line of fields";
      ok = false;
      break;
    }
    // The fields are checked as they are taken apart, which most pairs never need.
    if (state.pairs[next].base.empty()) state.pairs[next].base.assign(line);
    // Counts the line also where the pair already had a base, which is kept; otherwise the
    // following lines would go to the wrong pairs.
    ++next;
  }
  FileClose(f);
  if (ok && next != state.pairs.size()) {
    reason = "fewer lines of fields than pairs";
    ok = false;
  }
  // After a failure the flag stays false, so the next call reads the file again and reports the
  // damage again.
  state.bases_loaded = ok;
  return ok;
}

void WriteSyncState(const std::string& name, const SyncState& state) {
  std::string text = std::string(kHeading) + "\n";
  text += "folder\t";
  AppendEscaped(text, state.folder);
  text += '\n';
  DosFile f;
  TextCreateReplacing(f, name, StateWorkFileName);
  auto write_when_full = [&] {
    if (text.size() < 64 * 1024) return;
    TextWrite(f, text);
    text.clear();
  };
  // Sixteen hex digits and the closing zero byte.
  char hash[17];
  for (const SyncPair& pair : state.pairs) {
    text += "pair\t";
    AppendEscaped(text, pair.file);
    text += '\t';
    // Decided afresh from the UID and the present file name, not from the flag: UID "abc" in
    // "abc.vcf" is written as the mark, in "abc-2.vcf" in full.
    if (const std::string uid = PairUid(pair); !uid.empty() && uid == FileStem(pair.file))
      text += kUidIsFileStem;
    else
      AppendEscaped(text, uid);
    text += '\t';
    AppendEscaped(text, pair.record_no);
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(pair.base_hash));
    text += '\t' + std::to_string(pair.stamp.size) + '\t' + std::to_string(pair.stamp.mtime_ns) + '\t' +
            std::to_string(pair.stamp.inode) + '\t' + hash + '\n';
    write_when_full();
  }
  text += kBasesLine;
  text += '\n';
  // Must run over the pairs in the same order as the loop above, as a line of fields does not say
  // whose it is.
  for (const SyncPair& pair : state.pairs) {
    text += pair.base;
    text += '\n';
    write_when_full();
  }
  // Writes what is left since the last full 64 KB.
  TextWrite(f, text);
  FileClose(f);
  // Read under the name earlier versions gave it, the state now has its own; should the old
  // file stay (a failed removal), the own name is read first all the same.
  if (!state.file.empty() && state.file != name) RemoveFileQuietly(state.file);
}

std::string SyncedFieldsText(const ContactRecord& record) {
  std::string text;
  text.reserve(128);
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    // One tab fewer than there are fields, the number LoadSyncBases checks. An empty field still
    // keeps its column.
    if (i > 0) text += '\t';
    AppendEscaped(text, FieldValue(record, *kSyncedFields[i]));
  }
  return text;
}

// Ask here rather than reading pair.uid, which is empty for a pair read with the stem mark.
std::string PairUid(const SyncPair& pair) {
  return pair.uid_is_file_stem ? std::string(FileStem(pair.file)) : pair.uid;
}

// Sets every synced field, whatever the text holds: a damaged column, or one missing at the end,
// clears its field. An empty text clears them all.
void SetSyncedFields(ContactRecord& record, std::string_view text) {
  std::string field;
  size_t start = 0;
  for (size_t i = 0; i < kSyncedFieldCount; ++i) {
    const size_t tab = text.find('\t', start);
    const std::string_view column = text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (!Unescape(column, field)) field.clear();
    SetRecordField(record, *kSyncedFields[i], field);
    // After the last column start rests at the end of the text, where substr still gives an empty
    // column instead of throwing.
    start = tab == std::string_view::npos ? text.size() : tab + 1;
  }
}

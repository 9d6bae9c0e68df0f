#pragma once
// The lines of a file being imported, read a block at a time: a line ends at CR LF, LF or a
// lone CR, and a UTF-8 byte order mark before the first line is dropped. Lines are numbered
// from 1 for the messages that point at them. A line longer than kMaxInputLine keeps only its
// first kMaxInputLine bytes, so no input can take memory without bound, and the first such
// line is noted for the reader to report: nothing is cut silently.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"

inline constexpr size_t kMaxInputLine = 4 * 1024 * 1024;

// Called now and then during a long transfer: how much is done of how much (0 when that is
// not known, as for a pipe). Reading counts bytes, writing records.
using ProgressReport = void (*)(int64_t done, int64_t total);

// Where and why a file could not be read.
struct ReadError {
  int64_t line = 0;
  std::string reason;
};

struct LineInput {
  DosFile* file = nullptr;  // read from this file, or else from text
  std::string_view text;
  // Two blocks: a block is read into the half that the line read last does not lie in, so
  // that line stays valid while the next byte is looked at.
  std::vector<char> block;
  size_t half = 0;          // the half being read
  size_t pos = 0, end = 0;  // unread bytes of that half (or of text)
  size_t next_end = 0;      // the first CR or LF from pos on, or end: see LineEndFound
  std::string carry;        // a line that runs over the end of a block, put together
  std::string decoded;      // a UTF-16 input as UTF-8, which text then views
  bool at_end = false;
  bool started = false;
  int64_t line_number = 0;  // of the line read last
  std::string_view line_end;  // what ended it: "\r\n", "\n", "\r", or "" at the input's end
  int64_t overlong_line = 0;  // the first line cut to kMaxInputLine, 0 while none was
  bool utf16_cut = false;     // UTF-16 that ends in half a character, which is dropped
  int64_t done = 0;
  ProgressReport progress = nullptr;
  int64_t next_report = 0;
  std::string peeked;   // the first line, looked at before the reader takes it
  bool replay = false;  // the next line read is peeked
};

LineInput LinesOfFile(DosFile& file, ProgressReport progress = nullptr);
LineInput LinesOfText(std::string_view text);

// The next line without its line end, valid until the next ReadInputLine; false when the
// input has ended. Most lines are handed out where they lie in the block, uncopied.
bool ReadInputLine(LineInput& in, std::string_view& line);

// The first line, looked at before any is read: the next ReadInputLine hands it out again, as
// line 1. False when the input is empty.
bool PeekFirstLine(LineInput& in, std::string_view& line);

// An input that begins with a UTF-16 byte order mark (as Windows programs write) is read
// whole and handed out as UTF-8: the readers see UTF-8 lines either way.

// The first byte of the next line, or -1 when the input has ended. The line read last stays
// valid.
int PeekInputByte(LineInput& in);

// The first CR or LF of data[from, end), or end.
size_t FindLineEnd(const char* data, size_t from, size_t end);

// Whether a first line starts with a UTF-16 byte order mark: such a file must be converted.
bool StartsAsUtf16(std::string_view first_line);

// Notes that the line read last was cut to kMaxInputLine (unless an earlier one was).
void NoteOverlongLine(LineInput& in);
inline constexpr const char* kOverlongLineReason = "line longer than 4 MiB";
inline constexpr const char* kUtf16CutReason = "UTF-16 text that ends in half a character: the file is cut short";

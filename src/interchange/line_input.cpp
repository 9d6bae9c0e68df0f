#include "interchange/line_input.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr int64_t kReportEvery = 1024 * 1024;

// The next unread byte, or -1 at the end of the input.
int PeekByte(LineInput& in) {
  if (in.pos == in.end) {
    if (in.at_end || in.file == nullptr) {
      in.at_end = true;
      return -1;
    }
    in.end = FileReadBlock(*in.file, in.block.data(), in.block.size());
    in.pos = 0;
    if (in.end == 0) {
      in.at_end = true;
      return -1;
    }
  }
  const char* data = in.file != nullptr ? in.block.data() : in.text.data();
  return static_cast<uint8_t>(data[in.pos]);
}

// The place of the first CR or LF in data from pos, or end when there is none. Lines are
// short, so both are sought in one pass, eight bytes at a time.
size_t NextLineEnd(const char* data, size_t pos, size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    for (; end - pos >= 8; pos += 8) {
      uint64_t word;
      std::memcpy(&word, data + pos, 8);
      const uint64_t lf = word ^ (kOnes * '\n'), cr = word ^ (kOnes * '\r');
      // A zero byte in lf or cr is a line end; the lowest flag found this way is exact.
      const uint64_t found = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
      if (found != 0) return pos + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; pos < end; ++pos)
    if (data[pos] == '\n' || data[pos] == '\r') return pos;
  return end;
}

}  // namespace

LineInput LinesOfFile(DosFile& file, ProgressReport progress) {
  LineInput in;
  in.file = &file;
  in.block.resize(kBlockSize);
  in.progress = progress;
  return in;
}

LineInput LinesOfText(std::string_view text) {
  LineInput in;
  in.text = text;
  in.end = text.size();
  return in;
}

bool ReadInputLine(LineInput& in, std::string& line) {
  line.clear();
  if (PeekByte(in) < 0) return false;
  ++in.line_number;
  while (true) {
    // Take the run of ordinary bytes at once: lines are read for every byte of a big file.
    const char* data = in.file != nullptr ? in.block.data() : in.text.data();
    const size_t stop = NextLineEnd(data, in.pos, in.end);
    const size_t room = kMaxInputLine > line.size() ? kMaxInputLine - line.size() : 0;
    line.append(data + in.pos, stop - in.pos < room ? stop - in.pos : room);
    in.done += static_cast<int64_t>(stop - in.pos);
    in.pos = stop;
    if (in.pos < in.end) {
      const bool cr = data[in.pos] == '\r';
      ++in.pos;
      ++in.done;
      if (cr && PeekByte(in) == '\n') {
        ++in.pos;
        ++in.done;
      }
      break;
    }
    if (PeekByte(in) < 0) break;
  }
  if (!in.started) {
    in.started = true;
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  }
  if (in.progress != nullptr && in.done >= in.next_report) {
    in.next_report = in.done + kReportEvery;
    in.progress(in.done, in.file != nullptr ? in.file->size_bytes : 0);
  }
  return true;
}

bool StartsAsUtf16(std::string_view first_line) {
  return first_line.compare(0, 2, "\xFF\xFE") == 0 || first_line.compare(0, 2, "\xFE\xFF") == 0;
}

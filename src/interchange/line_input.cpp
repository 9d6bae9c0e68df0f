#include "interchange/line_input.h"

#include <algorithm>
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
    in.next_cr = in.next_lf = kNotSought;
    if (in.end == 0) {
      in.at_end = true;
      return -1;
    }
  }
  const char* data = in.file != nullptr ? in.block.data() : in.text.data();
  return static_cast<uint8_t>(data[in.pos]);
}

// The place of the next c among the unread bytes, or in.end when none is left there.
size_t NextOf(LineInput& in, char c, size_t& found) {
  if (found == kNotSought || found < in.pos) {
    const char* data = in.file != nullptr ? in.block.data() : in.text.data();
    const void* at = std::memchr(data + in.pos, c, in.end - in.pos);
    found = at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - data) : in.end;
  }
  return found;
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
    const size_t stop = std::min(NextOf(in, '\n', in.next_lf), NextOf(in, '\r', in.next_cr));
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

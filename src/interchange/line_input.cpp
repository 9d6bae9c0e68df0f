#include "interchange/line_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr int64_t kReportEvery = 1024 * 1024;

const char* Data(const LineInput& in) {
  return in.file != nullptr ? in.block.data() + in.half * kBlockSize : in.text.data();
}

size_t Find(const char* data, size_t from, size_t end, char c) {
  if (from >= end) return end;
  const void* at = std::memchr(data + from, c, end - from);
  return at != nullptr ? static_cast<size_t>(static_cast<const char*>(at) - data) : end;
}

// The line ends of a new block or text, each the first of its kind.
void FirstLineEnds(LineInput& in) {
  in.next_cr = Find(Data(in), in.pos, in.end, '\r');
  in.next_lf = Find(Data(in), in.pos, in.end, '\n');
}

// Brings next_cr and next_lf up to pos. Each is sought with memchr and kept until the line
// passes it, so a file of LF lines looks for a CR once a block, and no byte is looked at
// twice for the same line end.
void LineEndsFound(LineInput& in) {
  const char* data = Data(in);
  if (in.next_cr < in.pos) in.next_cr = Find(data, in.pos, in.end, '\r');
  if (in.next_lf < in.pos) in.next_lf = Find(data, in.pos, in.end, '\n');
}

// Whether an unread byte is at hand, reading the next block when there is none; false at the
// end of the input.
bool Buffered(LineInput& in) {
  if (in.pos < in.end) return true;
  if (in.at_end || in.file == nullptr) {
    in.at_end = true;
    return false;
  }
  in.half ^= 1;
  in.end = FileReadBlock(*in.file, in.block.data() + in.half * kBlockSize, kBlockSize);
  in.pos = 0;
  if (in.end == 0) {
    in.at_end = true;
    return false;
  }
  FirstLineEnds(in);
  return true;
}

// Adds a piece of a long line to the carried line, as far as the line may go.
void Carry(LineInput& in, std::string_view piece) {
  const size_t room = kMaxInputLine - in.carry.size();
  if (piece.size() > room) NoteOverlongLine(in);
  in.carry.append(piece.substr(0, room));
}

}  // namespace

LineInput LinesOfFile(DosFile& file, ProgressReport progress) {
  LineInput in;
  in.file = &file;
  in.block.resize(2 * kBlockSize);
  in.progress = progress;
  return in;
}

LineInput LinesOfText(std::string_view text) {
  LineInput in;
  in.text = text;
  in.end = text.size();
  FirstLineEnds(in);
  return in;
}

bool ReadInputLine(LineInput& in, std::string_view& line) {
  if (!Buffered(in)) return false;
  ++in.line_number;
  bool carried = false;  // the line runs over the end of a block and is put together in carry
  while (true) {
    // Take the run of ordinary bytes at once: lines are read for every byte of a big file.
    const char* data = Data(in);
    LineEndsFound(in);
    const size_t stop = std::min(in.next_cr, in.next_lf);
    const std::string_view run(data + in.pos, stop - in.pos);
    in.done += static_cast<int64_t>(run.size());
    in.pos = stop;
    if (carried || stop == in.end) {
      if (!carried) in.carry.clear();
      carried = true;
      Carry(in, run);
      line = in.carry;
    } else {
      if (run.size() > kMaxInputLine) NoteOverlongLine(in);
      line = run.substr(0, kMaxInputLine);
    }
    if (stop < in.end) {
      const bool cr = data[stop] == '\r';
      ++in.pos;
      ++in.done;
      // The LF of a CR LF may lie in the next block, which goes into the other half. When that
      // block is the LF alone (a pipe gives what was written), a peek past it reads into this
      // half again: the line is kept in carry first.
      if (cr && in.pos == in.end && !carried && in.file != nullptr) {
        in.carry.assign(line);
        line = in.carry;
        carried = true;
      }
      if (cr && Buffered(in) && Data(in)[in.pos] == '\n') {
        ++in.pos;
        ++in.done;
      }
      break;
    }
    if (!Buffered(in)) break;
  }
  if (!in.started) {
    in.started = true;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  if (in.progress != nullptr && in.done >= in.next_report) {
    in.next_report = in.done + kReportEvery;
    in.progress(in.done, in.file != nullptr ? in.file->size_bytes : 0);
  }
  return true;
}

int PeekInputByte(LineInput& in) { return Buffered(in) ? static_cast<uint8_t>(Data(in)[in.pos]) : -1; }

void NoteOverlongLine(LineInput& in) {
  if (in.overlong_line == 0) in.overlong_line = in.line_number;
}

bool StartsAsUtf16(std::string_view first_line) {
  return first_line.compare(0, 2, "\xFF\xFE") == 0 || first_line.compare(0, 2, "\xFE\xFF") == 0;
}

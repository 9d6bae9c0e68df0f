#include "interchange/line_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr int64_t kReportEvery = 1024 * 1024;

const char* Data(const LineInput& in) {
  return in.file != nullptr ? in.block.data() + in.half * kBlockSize : in.text.data();
}

}  // namespace

// Lines are short and mostly end in CR LF, so both are looked for in one pass, 16 bytes at a
// time where the processor has SSE2, instead of by a library search for each.
size_t FindLineEnd(const char* data, size_t from, size_t end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; from + 16 <= end; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (ends != 0) return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
  }
#endif
  for (; from < end; ++from)
    if (data[from] == '\r' || data[from] == '\n') return from;
  return end;
}

namespace {

// The line end of a new block or text.
void FirstLineEnd(LineInput& in) { in.next_end = FindLineEnd(Data(in), in.pos, in.end); }

// Brings next_end up to pos. It is kept until the line passes it, so that no byte is looked at
// twice for the same line end.
void LineEndFound(LineInput& in) {
  if (in.next_end < in.pos) in.next_end = FindLineEnd(Data(in), in.pos, in.end);
}

void ReportProgress(LineInput& in) {
  if (in.progress != nullptr && in.done >= in.next_report) {
    in.next_report = in.done + kReportEvery;
    in.progress(in.done, in.file != nullptr ? in.file->size_bytes : 0);
  }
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
  FirstLineEnd(in);
  return true;
}

// Adds a piece of a long line to the carried line, as far as the line may go.
void Carry(LineInput& in, std::string_view piece) {
  const size_t room = kMaxInputLine - in.carry.size();
  if (piece.size() > room) NoteOverlongLine(in);
  in.carry.append(piece.substr(0, room));
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads the rest of a UTF-16 input, its byte order mark first, and makes the input its UTF-8
// text. A lone surrogate becomes U+FFFD, which no code page holds; an odd last byte is dropped
// and noted, for the reader to report.
void DecodeUtf16(LineInput& in) {
  std::string bytes(Data(in) + in.pos, in.end - in.pos);
  if (in.file != nullptr) {
    std::vector<char> block(kBlockSize);
    while (const size_t n = FileReadBlock(*in.file, block.data(), block.size())) bytes.append(block.data(), n);
  }
  const bool little = static_cast<uint8_t>(bytes[0]) == 0xFF;
  std::string& out = in.decoded;
  out.clear();
  out.reserve(bytes.size());
  char32_t high = 0;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const uint8_t a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
    const char32_t unit = little ? char32_t(b) << 8 | a : char32_t(a) << 8 | b;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (high != 0) AppendUtf8(out, 0xFFFD);
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      AppendUtf8(out, high != 0 ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00) : 0xFFFD);
      high = 0;
      continue;
    }
    if (high != 0) AppendUtf8(out, 0xFFFD);
    high = 0;
    AppendUtf8(out, unit);
  }
  if (high != 0) AppendUtf8(out, 0xFFFD);
  in.utf16_cut = bytes.size() % 2 != 0;
  in.done += static_cast<int64_t>(bytes.size());
  in.file = nullptr;
  in.text = out;
  in.pos = 0;
  in.end = out.size();
  FirstLineEnd(in);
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
  FirstLineEnd(in);
  return in;
}

bool ReadInputLine(LineInput& in, std::string_view& line) {
  if (in.replay) {
    in.replay = false;
    line = in.peeked;
    return true;
  }
  // Most lines lie whole in the block, and so does the byte after a CR: such a line is handed
  // out where it lies, without the care a line across blocks needs.
  if (in.started && in.pos < in.end) {
    LineEndFound(in);
    const size_t stop = in.next_end;
    if (stop + 1 < in.end && stop - in.pos <= kMaxInputLine) {
      const char* data = Data(in);
      line = std::string_view(data + in.pos, stop - in.pos);
      const bool cr_lf = data[stop] == '\r' && data[stop + 1] == '\n';
      const size_t next = stop + (cr_lf ? 2 : 1);
      in.line_end = cr_lf ? "\r\n" : data[stop] == '\r' ? "\r" : "\n";
      in.done += static_cast<int64_t>(next - in.pos);
      in.pos = next;
      ++in.line_number;
      ReportProgress(in);
      return true;
    }
  }
  if (!Buffered(in)) return false;
  if (!in.started && in.end - in.pos >= 2 &&
      StartsAsUtf16(std::string_view(Data(in) + in.pos, in.end - in.pos))) {
    DecodeUtf16(in);
    if (!Buffered(in)) return false;
  }
  ++in.line_number;
  in.line_end = {};
  bool carried = false;  // the line runs over the end of a block and is put together in carry
  while (true) {
    // Take the run of ordinary bytes at once: lines are read for every byte of a big file.
    const char* data = Data(in);
    LineEndFound(in);
    const size_t stop = in.next_end;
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
      in.line_end = cr ? "\r" : "\n";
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
        in.line_end = "\r\n";
      }
      break;
    }
    if (!Buffered(in)) break;
  }
  if (!in.started) {
    in.started = true;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  }
  ReportProgress(in);
  return true;
}

bool PeekFirstLine(LineInput& in, std::string_view& line) {
  if (!ReadInputLine(in, line)) return false;
  in.peeked.assign(line);
  in.replay = true;
  line = in.peeked;
  return true;
}

int PeekInputByte(LineInput& in) {
  // An empty peeked line is its line end.
  if (in.replay) return in.peeked.empty() ? '\n' : static_cast<uint8_t>(in.peeked[0]);
  return Buffered(in) ? static_cast<uint8_t>(Data(in)[in.pos]) : -1;
}

void NoteOverlongLine(LineInput& in) {
  if (in.overlong_line == 0) in.overlong_line = in.line_number;
}

bool StartsAsUtf16(std::string_view first_line) {
  return first_line.compare(0, 2, "\xFF\xFE") == 0 || first_line.compare(0, 2, "\xFE\xFF") == 0;
}

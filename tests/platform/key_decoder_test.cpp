#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
std::string Ch(int byte) { return std::string(1, static_cast<char>(byte)); }

struct Case {
  std::string in;
  bool esc_delay_over;
  DecodedKey::Kind kind;
  std::string bios;  // kKey only
  int used;          // kKey and kNotAKey
};

constexpr auto kKey = DecodedKey::kKey;
constexpr auto kNeedMore = DecodedKey::kNeedMore;
constexpr auto kNotAKey = DecodedKey::kNotAKey;

const Case kCases[] = {
    // Plain bytes: raw mode, no CR/LF translation.
    {"a", false, kKey, "a", 1},
    {"\r", false, kKey, Ch(13), 1},
    {"\n", false, kKey, Ch(10), 1},  // Ctrl+J: Ctrl+Enter
    {"\t", false, kKey, Ch(9), 1},
    {"\x1a", false, kKey, Ch(26), 1},
    {"\x03", false, kKey, Ch(3), 1},
    {"\x7f", false, kKey, Ch(8), 1},
    {"\x08", false, kKey, Ch(8), 1},
    {std::string(1, '\0'), false, kKey, Ext(3), 1},  // Ctrl+@ must not start a false pair
    // A lone Esc waits for the delay.
    {"\x1b", false, kNeedMore, "", 0},
    {"\x1b", true, kKey, Ch(27), 1},
    // Esc and a letter or digit together: the Alt key. Before anything else, Esc.
    {"\x1bx", false, kKey, Ext(45), 2},
    {"\x1bX", false, kKey, Ext(45), 2},
    {"\x1bq", true, kKey, Ext(16), 2},
    {"\x1b" "1", false, kKey, Ext(120), 2},
    {"\x1b\x1b", false, kKey, Ch(27), 1},
    {"\x1b!", false, kKey, Ch(27), 1},
    {"\x1b\r", false, kKey, Ch(27), 1},
    // F1 to F3, SS3 and CSI forms and the Linux console's.
    {"\x1bOP", false, kKey, Ext(59), 3},
    {"\x1bOQ", false, kKey, Ext(60), 3},
    {"\x1bOR", false, kKey, Ext(61), 3},
    {"\x1b[11~", false, kKey, Ext(59), 5},
    {"\x1b[12~", false, kKey, Ext(60), 5},
    {"\x1b[13~", false, kKey, Ext(61), 5},
    {"\x1b[[A", false, kKey, Ext(59), 4},
    {"\x1b[[C", false, kKey, Ext(61), 4},
    {"\x1b[P", false, kKey, Ext(59), 3},
    // F4 to F10.
    {"\x1bOS", false, kKey, Ext(62), 3},
    {"\x1b[14~", false, kKey, Ext(62), 5},
    {"\x1b[15~", false, kKey, Ext(63), 5},
    {"\x1b[17~", false, kKey, Ext(64), 5},
    {"\x1b[20~", false, kKey, Ext(67), 5},
    {"\x1b[21~", false, kKey, Ext(68), 5},
    // Cursor keys in normal and application mode.
    {"\x1b[A", false, kKey, Ext(72), 3},
    {"\x1b[B", false, kKey, Ext(80), 3},
    {"\x1b[C", false, kKey, Ext(77), 3},
    {"\x1b[D", false, kKey, Ext(75), 3},
    {"\x1bOA", false, kKey, Ext(72), 3},
    {"\x1bOD", false, kKey, Ext(75), 3},
    // Home and End in their many forms.
    {"\x1b[H", false, kKey, Ext(71), 3},
    {"\x1b[1~", false, kKey, Ext(71), 4},
    {"\x1bOH", false, kKey, Ext(71), 3},
    {"\x1b[7~", false, kKey, Ext(71), 4},
    {"\x1b[F", false, kKey, Ext(79), 3},
    {"\x1b[4~", false, kKey, Ext(79), 4},
    {"\x1bOF", false, kKey, Ext(79), 3},
    {"\x1b[8~", false, kKey, Ext(79), 4},
    {"\x1b[5~", false, kKey, Ext(73), 4},
    {"\x1b[6~", false, kKey, Ext(81), 4},
    {"\x1b[2~", false, kKey, Ext(82), 4},
    {"\x1b[3~", false, kKey, Ext(83), 4},
    {"\x1b[Z", false, kKey, Ext(15), 3},
    // Modifiers: Shift keeps the key, Ctrl and Alt have their own scan codes.
    {"\x1b[1;2A", false, kKey, Ext(72), 6},
    {"\x1b[1;5D", false, kKey, Ext(115), 6},
    {"\x1b[1;3C", false, kKey, Ext(157), 6},
    {"\x1b[5;5~", false, kKey, Ext(132), 6},
    {"\x1b[1;2P", false, kKey, Ext(84), 6},
    {"\x1b[11^", false, kKey, Ext(94), 5},
    // Modified Enter and friends: modifyOtherKeys and the CSI u form.
    {"\x1b[27;5;13~", false, kKey, Ch(10), 10},
    {"\x1b[13;5u", false, kKey, Ch(10), 7},
    {"\x1b[27;2;13~", false, kKey, Ch(13), 10},
    {"\x1b[9;2u", false, kKey, Ext(15), 6},
    {"\x1b[97;5u", false, kKey, Ch(1), 7},
    {"\x1b[27u", false, kKey, Ch(27), 5},
    {"\x1b[97;3u", false, kKey, Ext(30), 7},
    {"\x1b[233u", false, kKey, Ch(0x82), 6},
    // Keypad in application mode.
    {"\x1bOM", false, kKey, Ch(13), 3},
    {"\x1bOq", false, kKey, "1", 3},
    // UTF-8 becomes code page 437; characters it lacks are dropped.
    {"\xc3\xa9", false, kKey, Ch(0x82), 2},
    {"\xe2\x96\x91", false, kKey, Ch(0xb0), 3},
    {"\xc2\xa0", false, kKey, Ch(255), 2},
    {"\xe2\x82\xac", false, kNotAKey, "", 3},
    {"\xe2\x98\xba", false, kNotAKey, "", 3},  // the glyph of 1 is not typed as Ctrl+A
    {"\xe2\x86\x90", false, kNotAKey, "", 3},  // nor that of 27 as Esc
    {"\xf0\x9f\x98\x80", false, kNotAKey, "", 4},
    {"\xc3", false, kNeedMore, "", 0},
    {"\xe2\x96", false, kNeedMore, "", 0},
    {"\xc3", true, kNotAKey, "", 1},
    {"\xc3" "A", false, kNotAKey, "", 1},
    {"\x80", false, kNotAKey, "", 1},
    {"\xc0\x80", false, kNotAKey, "", 1},
    {"\xe0\x80\x80", false, kNotAKey, "", 1},
    {"\xed\xa0\x80", false, kNotAKey, "", 1},
    {"\xff", false, kNotAKey, "", 1},
    // Sequences still arriving, and given up after the delay: Esc, the rest typed.
    {"\x1b[", false, kNeedMore, "", 0},
    {"\x1b[1;5", false, kNeedMore, "", 0},
    {"\x1bO", false, kNeedMore, "", 0},
    {"\x1b[[", false, kNeedMore, "", 0},
    {"\x1b[", true, kKey, Ch(27), 1},
    {"\x1b[1;5", true, kKey, Ch(27), 1},
    // Unknown and broken sequences are swallowed, never typed.
    {"\x1b[99~", false, kNotAKey, "", 5},
    {"\x1b[200~", false, kNotAKey, "", 6},
    {"\x1b[?1;2c", false, kNotAKey, "", 7},
    {"\x1b[1$x", false, kNotAKey, "", 5},
    {"\x1bOz", false, kNotAKey, "", 3},
    {"\x1b[1\x1b[A", false, kNotAKey, "", 3},
    {"\x1b[" + std::string(40, '1'), false, kNotAKey, "", 42},
    // Only the first key is taken.
    {"\x1b[Aq", false, kKey, Ext(72), 3},
    {"ab", false, kKey, "a", 1},
};

// A typed character without a byte is reported as dropped, so it can be answered with a
// click; broken input and unknown sequences are swallowed silently.
TEST(KeyDecoder, TellsDroppedCharactersFromGarbage) {
  const struct {
    std::string in;
    bool dropped;
  } cases[] = {
      {"\xe2\x82\xac", true},      {"\xe2\x98\xba", true}, {"\xf0\x9f\x98\x80", true},
      {"\x1b[8364u", true},        {"\xc3" "A", false},     {"\xff", false},
      {"\x1b[99~", false},         {"\x1b[200~", false},    {"\xc3\xa9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.in));
    EXPECT_EQ(DecodeKey(c.in, true).dropped_character, c.dropped);
  }
}

TEST(KeyDecoder, DecodesTerminalBytesToBiosKeys) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.in) + (c.esc_delay_over ? " after the delay" : ""));
    const DecodedKey key = DecodeKey(c.in, c.esc_delay_over);
    ASSERT_EQ(key.kind, c.kind);
    if (c.kind == kNeedMore) continue;
    EXPECT_EQ(key.used, c.used);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.bios), key.bios_count), c.bios);
  }
}

// Once the delay is out nothing waits any more, so a reader never stalls on any input.
TEST(KeyDecoder, AfterTheDelayEveryPrefixIsTaken) {
  for (const Case& c : kCases) {
    for (size_t n = 1; n <= c.in.size(); ++n) {
      const DecodedKey key = DecodeKey(std::string_view(c.in).substr(0, n), true);
      SCOPED_TRACE(testing::PrintToString(c.in.substr(0, n)));
      EXPECT_NE(key.kind, kNeedMore);
      EXPECT_GE(key.used, 1);
      EXPECT_LE(key.used, static_cast<int>(n));
    }
  }
}

// Bytes as the terminal's reads brought them: each run of bytes with the millisecond it came.
struct Arrival {
  std::string bytes;
  int64_t ms;
};

// Every key the pending bytes give at now_ms, as the presenter takes them, and how many bytes
// still wait for the rest of their key.
std::pair<std::string, size_t> KeysAt(const std::vector<Arrival>& reads, int64_t now_ms) {
  std::string pending;
  std::vector<int64_t> arrived;
  for (const Arrival& a : reads) {
    pending += a.bytes;
    arrived.insert(arrived.end(), a.bytes.size(), a.ms * 1000);
  }
  std::string keys;
  size_t at = 0;
  while (at < pending.size()) {
    const DecodedKey key = DecodeKeyAt(std::string_view(pending).substr(at),
                                       std::span(arrived).subspan(at), now_ms * 1000);
    if (key.kind == kNeedMore) break;
    keys.append(reinterpret_cast<const char*>(key.bios), key.bios_count);
    at += static_cast<size_t>(key.used);
  }
  return {keys, pending.size() - at};
}

// Only bytes that came in one burst make one key, however late they are read: keys typed
// ahead while the system was busy are each their own.
TEST(KeyDecoder, OneBurstIsOneSequence) {
  const struct {
    std::vector<Arrival> reads;
    int64_t now_ms;
    std::string keys;
    size_t left;
  } cases[] = {
      // Esc and a letter typed apart: Esc, then the letter; sent together by Alt: Alt+C.
      {{{"\x1b", 0}, {"c", 200}}, 300, Ch(27) + "c", 0},
      {{{"\x1b" "c", 0}}, 0, Ext(46), 0},
      {{{"p1", 0}, {"\x1b", 300}, {"c", 500}}, 500, "p1" + Ch(27) + "c", 0},
      {{{"\x1b", 0}, {"\x1b", 100}, {"c", 200}}, 200, Ch(27) + Ch(27) + "c", 0},
      // A sequence split within the delay, each part close to the one before, is one key.
      {{{"\x1b", 0}, {"[A", 5}}, 5, Ext(72), 0},
      {{{"\x1b", 0}, {"[", 20}, {"1;5", 40}, {"D", 60}}, 60, Ext(115), 0},
      {{{"\x1b", 0}, {"O", 10}, {"P", 20}, {"\x1b", 200}, {"x", 400}}, 400,
       Ext(59) + Ch(27) + "x", 0},
      {{{"\x1b[13;5u", 0}, {"\r", 100}}, 100, Ch(10) + Ch(13), 0},
      // Its rest too late: Esc, and the rest as typed.
      {{{"\x1b", 0}, {"[A", 100}}, 100, Ch(27) + "[A", 0},
      // The last burst waits for the delay, counted from its last byte.
      {{{"\x1b", 0}}, 10, "", 1},
      {{{"\x1b", 0}}, 30, Ch(27), 0},
      {{{"a", 0}, {"\x1b[1;5", 10}}, 30, "a", 5},
      {{{"a", 0}, {"\x1b[1;5", 10}}, 40, "a" + Ch(27) + "[1;5", 0},
      // A character whose bytes came apart is no character.
      {{{"\xc3", 0}, {"\xa9", 100}}, 100, "", 0},
      {{{"\xc3", 0}, {"\xa9", 10}}, 10, Ch(0x82), 0},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const Arrival& a : c.reads)
      trace += testing::PrintToString(a.bytes) + "@" + std::to_string(a.ms) + " ";
    SCOPED_TRACE(trace + "at " + std::to_string(c.now_ms));
    const auto [keys, left] = KeysAt(c.reads, c.now_ms);
    EXPECT_EQ(testing::PrintToString(keys), testing::PrintToString(c.keys));
    EXPECT_EQ(left, c.left);
  }
}
}  // namespace

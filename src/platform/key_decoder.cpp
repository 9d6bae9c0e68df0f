#include "platform/key_decoder.h"

#include <algorithm>

#include "platform/cp437.h"

namespace {
// Modifier bits of the terminals' modifier parameter (its value less one).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// A sequence longer than this without its final byte is garbage, not a key still arriving.
constexpr size_t kLongestSequence = 32;
// How far a burst is looked into: well past any key, and a long paste stays linear.
constexpr size_t kLongestBurst = 1024;

DecodedKey Key(size_t used, uint8_t ch) {
  return {DecodedKey::kKey, static_cast<int>(used), {ch, 0}, 1};
}
DecodedKey Extended(size_t used, uint8_t scan) {
  return {DecodedKey::kKey, static_cast<int>(used), {0, scan}, 2};
}
DecodedKey Skip(size_t used) { return {DecodedKey::kNotAKey, static_cast<int>(used), {}, 0}; }
DecodedKey Dropped(size_t used) {
  DecodedKey key = Skip(used);
  key.dropped_character = true;
  return key;
}
DecodedKey NeedMore() { return {}; }
// An Esc whose sequence never completed: the Esc key, and the rest decodes as typed.
DecodedKey EscOrNeedMore(bool esc_delay_over) { return esc_delay_over ? Key(1, 27) : NeedMore(); }

// The extended keys and their scan codes alone and with Shift, Ctrl and Alt.
enum NamedKey { kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
                kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};
constexpr ScanCodes kScanCodes[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},
};

DecodedKey Named(size_t used, NamedKey key, int mods) {
  const ScanCodes& s = kScanCodes[key];
  if (mods & kAlt) return Extended(used, s.alt);
  if (mods & kCtrl) return Extended(used, s.ctrl);
  if (mods & kShift) return Extended(used, s.shift);
  return Extended(used, s.plain);
}

// The scan code of Alt with a letter, digit, '-' or '='; 0 for the rest.
uint8_t AltScan(char32_t ch) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr uint8_t kRowStart[] = {16, 30, 44};
  if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
  for (int r = 0; r < 3; ++r) {
    size_t at = kRows[r].find(static_cast<char>(ch));
    if (ch < 128 && at != std::string_view::npos)
      return static_cast<uint8_t>(kRowStart[r] + at);
  }
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(120 + (ch - '1'));
  if (ch == '0') return 129;
  if (ch == '-') return 130;
  if (ch == '=') return 131;
  return 0;
}

// A character as a key: itself below 128, its code page 437 byte above. A character that has
// no byte, or whose byte is a control code's glyph, is not typed at all.
DecodedKey CharKey(size_t used, char32_t ch) {
  if (ch == 0) return Extended(used, 3);  // Ctrl+@
  if (ch == 127) return Key(used, 8);
  if (ch < 128) return Key(used, static_cast<uint8_t>(ch));
  int byte = Cp437ByteOf(ch);
  if (byte < 128) return Dropped(used);
  return Key(used, static_cast<uint8_t>(byte));
}

// A character reported with its modifiers (xterm's modifyOtherKeys, the CSI u form).
DecodedKey ModifiedChar(size_t used, char32_t ch, int mods) {
  switch (ch) {
    case 13: return Key(used, (mods & kCtrl) ? 10 : 13);
    case 9: return (mods & kShift) ? Extended(used, 15) : Key(used, 9);
    case 27: return Key(used, 27);
    case 8:
    case 127: return Key(used, 8);
    default: break;
  }
  if (mods & kAlt) {
    uint8_t scan = AltScan(ch);
    return scan != 0 ? Extended(used, scan) : Skip(used);
  }
  if (mods & kCtrl) {
    if (ch == '@' || ch == '2') return Extended(used, 3);
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= '_'))
      return Key(used, static_cast<uint8_t>(ch & 0x1F));
  }
  return CharKey(used, ch);
}

int ModsOf(int parameter) { return parameter >= 2 ? (parameter - 1) & 7 : 0; }

// ESC [ parameters intermediates final.
// The cursor and function keys that CSI and SS3 both end in a letter.
const NamedKey* LetterKey(uint8_t final_byte) {
  static constexpr struct {
    uint8_t letter;
    NamedKey key;
  } kLetters[] = {{'A', kUp},   {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
                  {'F', kEnd},  {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4}};
  for (const auto& l : kLetters)
    if (l.letter == final_byte) return &l.key;
  return nullptr;
}

DecodedKey DecodeCsi(std::string_view in, bool esc_delay_over) {
  size_t i = 2;
  if (i < in.size() && in[i] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (i + 1 >= in.size()) return EscOrNeedMore(esc_delay_over);
    const uint8_t f = static_cast<uint8_t>(in[i + 1]);
    if (f >= 'A' && f <= 'E') return Named(4, static_cast<NamedKey>(kF1 + (f - 'A')), 0);
    return f >= 0x40 && f <= 0x7E ? Skip(4) : Skip(3);
  }
  const size_t first = i;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  const size_t parameters_end = i;
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i >= in.size())
    return i > kLongestSequence ? Skip(i) : EscOrNeedMore(esc_delay_over);
  const uint8_t final_byte = static_cast<uint8_t>(in[i]);
  // A control byte inside the sequence breaks it off: drop what came before, keep the byte.
  if (final_byte < 0x40 || final_byte > 0x7E) return Skip(i);
  const size_t used = i + 1;
  if (parameters_end != i) return Skip(used);  // no key has intermediates

  // Up to four parameters; a colon starts sub-parameters, of which only the first counts.
  int p[4] = {0, 0, 0, 0};
  int count = 0;
  bool in_sub = false;
  for (size_t k = first; k < parameters_end; ++k) {
    const char ch = in[k];
    if (ch >= '0' && ch <= '9') {
      if (!in_sub && count < 4 && p[count] < 10'000'000) p[count] = p[count] * 10 + (ch - '0');
    } else if (ch == ';') {
      ++count;
      in_sub = false;
    } else if (ch == ':') {
      in_sub = true;
    } else {
      return Skip(used);  // private replies (<, =, >, ?) are no keys
    }
  }
  const int mods = ModsOf(p[1]);

  if (const NamedKey* key = LetterKey(final_byte)) return Named(used, *key, mods);
  switch (final_byte) {
    case 'Z': return Extended(used, 15);
    case 'u': return ModifiedChar(used, static_cast<char32_t>(p[0]), mods);
    case '~':
    case '^':  // rxvt: Ctrl
    case '@': {  // rxvt: Ctrl+Shift
      const int key_mods = final_byte == '~' ? mods : final_byte == '^' ? kCtrl : kCtrl | kShift;
      switch (p[0]) {
        case 1: case 7: return Named(used, kHome, key_mods);
        case 2: return Named(used, kIns, key_mods);
        case 3: return Named(used, kDel, key_mods);
        case 4: case 8: return Named(used, kEnd, key_mods);
        case 5: return Named(used, kPgUp, key_mods);
        case 6: return Named(used, kPgDn, key_mods);
        case 11: case 12: case 13: case 14: case 15:
          return Named(used, static_cast<NamedKey>(kF1 + (p[0] - 11)), key_mods);
        case 17: case 18: case 19: case 20: case 21:
          return Named(used, static_cast<NamedKey>(kF6 + (p[0] - 17)), key_mods);
        case 23: return Named(used, kF11, key_mods);
        case 24: return Named(used, kF12, key_mods);
        case 27:
          if (final_byte == '~' && count >= 2)
            return ModifiedChar(used, static_cast<char32_t>(p[2]), mods);
          return Skip(used);
        default: return Skip(used);
      }
    }
    default: return Skip(used);
  }
}

// ESC O final, the keys in the terminal's application mode; some put a modifier before final.
DecodedKey DecodeSs3(std::string_view in, bool esc_delay_over) {
  size_t i = 2;
  int modifier = 0;
  while (i < in.size() && in[i] >= '0' && in[i] <= '9' && i < kLongestSequence) {
    modifier = modifier * 10 + (in[i] - '0');
    ++i;
  }
  if (i >= in.size()) return EscOrNeedMore(esc_delay_over);
  const uint8_t final_byte = static_cast<uint8_t>(in[i]);
  if (final_byte < 0x20 || final_byte == 0x7F) return Skip(i);
  const size_t used = i + 1;
  const int mods = ModsOf(modifier);
  if (const NamedKey* key = LetterKey(final_byte)) return Named(used, *key, mods);
  switch (final_byte) {
    case 'M': return Key(used, (mods & kCtrl) ? 10 : 13);  // keypad Enter
    case 'X': return Key(used, '=');
    default: break;
  }
  // The keypad's characters, j to y: * + , - . / 0 to 9.
  if (final_byte >= 'j' && final_byte <= 'y')
    return Key(used, static_cast<uint8_t>("*+,-./0123456789"[final_byte - 'j']));
  return Skip(used);
}

DecodedKey DecodeEscape(std::string_view in, bool esc_delay_over) {
  if (in.size() == 1) return EscOrNeedMore(esc_delay_over);
  if (in[1] == '[') return DecodeCsi(in, esc_delay_over);
  if (in[1] == 'O') return DecodeSs3(in, esc_delay_over);
  // Terminals send Alt with a letter or digit as Esc and the character, in one write; no one
  // types Esc and a letter within the Esc delay, so the two together are the Alt key. Esc
  // before anything else is Esc, and the rest decodes as typed.
  if (const uint8_t scan = AltScan(static_cast<uint8_t>(in[1]))) return Extended(2, scan);
  return Key(1, 27);
}

DecodedKey DecodeUtf8(std::string_view in, bool esc_delay_over) {
  const uint8_t lead = static_cast<uint8_t>(in[0]);
  size_t length;
  char32_t ch;
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte: no overlong forms
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    ch = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    ch = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    ch = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return Skip(1);
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= in.size()) return esc_delay_over ? Skip(i) : NeedMore();
    const uint8_t b = static_cast<uint8_t>(in[i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return Skip(i);
    ch = (ch << 6) | (b & 0x3F);
  }
  return CharKey(length, ch);
}
}  // namespace

DecodedKey DecodeKey(std::string_view pending, bool esc_delay_over) {
  const uint8_t c = static_cast<uint8_t>(pending[0]);
  if (c == 27) return DecodeEscape(pending, esc_delay_over);
  if (c < 128) return CharKey(1, c);
  return DecodeUtf8(pending, esc_delay_over);
}

DecodedKey DecodeKeyAt(std::string_view pending, std::span<const int64_t> arrived, int64_t now) {
  const size_t most = std::min(pending.size(), kLongestBurst);
  size_t burst = 1;
  while (burst < most && arrived[burst] - arrived[burst - 1] < kEscDelayMicros) ++burst;
  const bool over = burst < pending.size() || now - arrived[burst - 1] >= kEscDelayMicros;
  return DecodeKey(pending.substr(0, burst), over);
}

#include "interchange/vcard_property.h"

#include <algorithm>
#include <array>

#include "interchange/text_codec.h"
#include "text/text_helpers.h"

namespace {

// What a byte means to a content line's name: ";" and ":" end it, "." ends its group, and a
// small letter is one to make a capital.
enum : uint8_t { kNamePart = 0, kNameEnd = 1, kGroupEnd = 2, kSmallLetter = 4 };
constexpr std::array<uint8_t, 256> kNameMark = [] {
  std::array<uint8_t, 256> mark{};
  mark[';'] = mark[':'] = kNameEnd;
  mark['.'] = kGroupEnd;
  for (int c = 'a'; c <= 'z'; ++c) mark[c] = kSmallLetter;
  return mark;
}();

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = UpperChar(c);
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

}  // namespace

bool HoldsWord(std::string_view text, std::string_view upper_word) {
  for (size_t at = 0; at + upper_word.size() <= text.size(); ++at) {
    size_t i = 0;
    while (i < upper_word.size() && UpperChar(text[at + i]) == upper_word[i]) ++i;
    if (i == upper_word.size()) return true;
  }
  return false;
}

bool NamesQuotedPrintable(std::string_view before_colon) {
  // In the parameters only: a property's own name ("X-ENCODING-QUOTED-PRINTABLE") says nothing.
  const size_t params = before_colon.find(';');
  return params != std::string_view::npos && HoldsWord(before_colon.substr(params), "QUOTED-PRINTABLE");
}

bool ContentLineUnfolding::QuotedPrintable(std::string_view so_far) {
  if (qp_ < 0) {
    const std::string_view first = so_far.substr(0, first_size_);
    const size_t colon = first.find(':');
    qp_ = colon != std::string_view::npos && NamesQuotedPrintable(first.substr(0, colon));
  }
  return qp_ == 1;
}

std::string_view Property::Param(std::string_view key) const {
  for (const Parameter& p : Params())
    if (SameText(p.key, key)) return p.Value();
  return {};
}

bool Property::HasType(std::string_view type) const {
  for (const Parameter& p : Params()) {
    if (!p.key.empty() && !SameText(p.key, "TYPE")) continue;
    const std::string_view list = p.Value();
    for (size_t at = 0; at < list.size();) {
      const size_t comma = std::min(list.find(',', at), list.size());
      if (comma - at == type.size() && SameText(list.substr(at, comma - at), type)) return true;
      at = comma + 1;
    }
  }
  return false;
}

unsigned Property::TypesGiven(std::span<const std::string_view> types) const {
  unsigned given = 0;
  for (const Parameter& p : Params()) {
    if (!p.key.empty() && !SameText(p.key, "TYPE")) continue;
    const std::string_view list = p.Value();
    for (size_t at = 0; at < list.size();) {
      const size_t comma = std::min(list.find(',', at), list.size());
      const std::string_view item = list.substr(at, comma - at);
      for (size_t i = 0; i < types.size(); ++i)
        if (item.size() == types[i].size() && SameText(item, types[i])) given |= 1u << i;
      at = comma + 1;
    }
  }
  return given;
}

bool Property::QuotedPrintable() const {
  // Both ways of saying it need a parameter value as long as the word: most lines have none.
  bool long_value = false;
  for (const Parameter& param : Params()) long_value = long_value || param.Value().size() >= 16;
  return long_value && (SameText(Param("ENCODING"), "QUOTED-PRINTABLE") || HasType("QUOTED-PRINTABLE"));
}

bool Property::Base64() const {
  if (param_count == 0) return false;
  const std::string_view e = Param("ENCODING");
  return SameText(e, "BASE64") || SameText(e, "B") || HasType("BASE64");
}

namespace {

// The bytes that end a parameter's name, and an unquoted run of its value.
bool EndsName(char c) { return c == ';' || c == ':' || c == '='; }
size_t RunEnd(std::string_view line, size_t from) {
  while (from < line.size() && line[from] != ';' && line[from] != ':' && line[from] != '"') ++from;
  return from;
}

}  // namespace

bool ParseParameter(std::string_view line, size_t& i, Property::Parameter& param) {
  param.put_together = false;
  const size_t key_start = i;
  while (i < line.size() && !EndsName(line[i])) ++i;
  const std::string_view key = line.substr(key_start, i - key_start);
  if (i == line.size() || line[i] != '=') {  // 2.1's bare parameter: a type
    param.key = {};
    param.value = key;
    return true;
  }
  param.key = key;
  const size_t value_start = ++i;
  // Most values are one run of the line, or one quoted run: a piece of it as it stands.
  if (i < line.size() && line[i] == '"') {
    const size_t quote = line.find('"', i + 1);
    if (quote != std::string_view::npos && quote + 1 < line.size() &&
        (line[quote + 1] == ';' || line[quote + 1] == ':')) {
      param.value = line.substr(i + 1, quote - i - 1);
      i = quote + 1;
      return true;
    }
  } else {
    const size_t stop = RunEnd(line, i);
    if (stop == line.size() || line[stop] != '"') {
      param.value = line.substr(i, stop - i);
      i = stop;
      return true;
    }
  }
  // Quotes within the value: its runs put together.
  std::string& value = param.owned;
  value.clear();
  param.put_together = true;
  i = value_start;
  while (i < line.size()) {
    if (line[i] == '"') {
      const size_t quote = line.find('"', i + 1);
      if (quote == std::string_view::npos) return false;
      value.append(line.substr(i + 1, quote - i - 1));
      i = quote + 1;
    } else if (line[i] == ';' || line[i] == ':') {
      break;
    } else {
      const size_t stop = RunEnd(line, i);
      value.append(line.substr(i, stop - i));
      i = stop;
    }
  }
  return true;
}

bool ParseProperty(std::string_view line, Property& p) {
  size_t i = 0, start = 0;  // the name without its group starts after the last "."
  uint8_t small = 0;         // a small letter in the name since the group
  for (; i < line.size(); ++i) {
    const uint8_t mark = kNameMark[static_cast<uint8_t>(line[i])];
    if (mark == kNameEnd) break;
    if (mark == kGroupEnd) {
      start = i + 1;
      small = 0;
    }
    small |= mark & kSmallLetter;
  }
  if (i == line.size()) return false;
  p.name = line.substr(start, i - start);
  if (small != 0) {
    p.upper_name.assign(p.name);
    for (char& c : p.upper_name) c = UpperChar(c);
    p.name = p.upper_name;
  }
  p.param_count = 0;
  while (line[i] == ';') {
    ++i;
    if (p.param_count == p.params.size()) p.params.emplace_back();
    if (!ParseParameter(line, i, p.params[p.param_count++]) || i == line.size()) return false;
  }
  p.value = line.substr(i + 1);
  return true;
}

void DecodeQuotedPrintable(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      const int hi = HexDigit(text[i + 1]);
      const int lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
}

void SplitValue(std::string_view value, bool structured, bool old_escapes, ValueParts& out) {
  out.parts.clear();
  if (value.find('\\') == std::string_view::npos) {
    // Nothing to undo, as in most values: the parts are pieces of the value itself.
    while (structured) {
      const size_t semicolon = value.find(';');
      if (semicolon == std::string_view::npos) break;
      out.parts.push_back(value.substr(0, semicolon));
      value.remove_prefix(semicolon + 1);
    }
    out.parts.push_back(value);
    return;
  }
  std::string& text = out.text;
  text.clear();
  out.ends.clear();
  size_t i = 0;
  size_t backslash = value.find('\\');  // the next from i on, kept until passed: a value of
                                         // many parts is not searched again for each
  while (i < value.size()) {
    // The run up to the next character with a meaning is taken at once.
    if (backslash < i) backslash = value.find('\\', i);
    size_t stop = std::min(backslash, value.size());
    if (structured) stop = std::min(value.substr(0, stop).find(';', i), stop);
    text.append(value, i, stop - i);
    i = stop;
    if (i == value.size()) break;
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char next = value[i + 1];
      if (old_escapes && next != ';') {
        text += c;
        ++i;
        continue;
      }
      i += 2;
      text += (next == 'n' || next == 'N') ? '\n' : next;
    } else if (c == ';') {
      out.ends.push_back(text.size());
      ++i;
    } else {
      text += c;  // a backslash that ends the value
      ++i;
    }
  }
  out.ends.push_back(text.size());
  size_t start = 0;
  for (const size_t end : out.ends) {
    out.parts.push_back(std::string_view(text).substr(start, end - start));
    start = end;
  }
}

void AppendEscapedText(std::string& out, std::string_view utf8) {
  static constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> special{};
    for (int c = 0; c < 32; ++c) special[c] = c != '\t';
    for (const char c : {'\\', ';', ',', '\n', '\r'}) special[static_cast<uint8_t>(c)] = true;
    return special;
  }();
  while (!utf8.empty()) {
    // Most of a text needs no escape: it goes out a run at a time.
    size_t special = 0;
    while (special < utf8.size() && !kSpecial[static_cast<uint8_t>(utf8[special])]) ++special;
    out.append(utf8, 0, special);
    if (special == utf8.size()) return;
    const char c = utf8[special];
    if (c == '\n') out += "\\n";
    else if (c == '\\' || c == ';' || c == ',') (out += '\\') += c;
    else if (c != '\r') out += '?';  // a control character, as a record holds one
    utf8.remove_prefix(special + 1);
  }
}

void SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  if (PlainAscii(text)) {  // no line break, as in most streets and notes
    lines.push_back(text);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') continue;
    lines.push_back(text.substr(start, i - start));
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
}

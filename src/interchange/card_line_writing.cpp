// A card's content line written anew, as the reader of the card's version takes it back.
#include "interchange/vcard_rewriter.h"

#include <algorithm>
#include <cstdint>

#include "interchange/text_codec.h"
#include "interchange/vcard_writer.h"
#include "text/text_helpers.h"

std::string Utf8Text(std::string_view cp437) {
  std::string out;
  AppendCp437AsUtf8(out, cp437);
  return out;
}

void AppendValueEscaped(std::string& out, std::string_view utf8, bool old_escapes) {
  size_t from = 0;  // the bytes from here on go out as they are, up to the next to escape
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c != ';' && (old_escapes || (c != '\\' && c != ',' && c != '\n' && c != '\r'))) continue;
    out.append(utf8, from, i - from);
    from = i + 1;
    if (c == '\n' || c == '\r') {
      out += "\\n";
    } else {
      out += '\\';
      out += c;
    }
  }
  out.append(utf8, from);
}

void AppendQuotedPrintable(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : utf8) {
    const auto b = static_cast<uint8_t>(c);
    if (c == '\n') {
      out += "=0D=0A";
    } else if (b == '=' || b < 32 || b > 126) {
      out += '=';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
}

LineHead HeadOf(const CardLine& line, bool drop_all_params) {
  LineHead head;
  const std::string_view text = line.text;
  size_t name_end = 0, start = 0;
  for (; name_end < text.size() && text[name_end] != ';' && text[name_end] != ':'; ++name_end)
    if (text[name_end] == '.') start = name_end + 1;
  // A line written anew cannot start with a blank or tab, which would make it the line
  // before's: a group unfolded from such a start loses them.
  const size_t group = std::min(text.find_first_not_of(" \t"), start);
  head.group = std::string(text.substr(group, start - group));
  if (drop_all_params) return head;
  // The parameters as the reader takes them apart.
  Property::Parameter param;
  size_t i = name_end;
  while (i < text.size() && text[i] == ';') {
    const size_t param_start = i++;
    if (!ParseParameter(text, i, param)) break;
    const std::string_view key = param.key.empty() ? param.Value() : param.key;  // 2.1's bare type
    // Whatever names quoted-printable goes too: the reader would run the line on after an "=".
    const std::string_view whole = text.substr(param_start, i - param_start);
    const bool drop = SameText(key, "CHARSET") || SameText(key, "ENCODING") || SameText(key, "VALUE") ||
                      SameText(key, "BASE64") || SameText(key, "8BIT") || HoldsWord(whole, "QUOTED-PRINTABLE");
    if (!drop) head.params += whole;
  }
  return head;
}

std::string CardLineWriter::OneValue(std::string_view one) {
  std::string value;
  AppendValueEscaped(value, one, old_escapes_);
  return value;
}

std::string CardRewriter::Value(const std::vector<std::string>& parts) {
  std::string value;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) value += ';';
    AppendValueEscaped(value, parts[i], old_escapes_);
  }
  return value;
}

void CardLineWriter::Emit(std::string& out, const LineHead& head, std::string_view name, std::string_view params,
                          std::string_view value) {
  // Made in room kept from one line to the next: an export writes three for every card.
  static thread_local std::string line;
  line.assign(head.group);
  line += name;
  line += head.params;
  // A 2.1 value with a line break or a character past ASCII goes quoted-printable, unfolded.
  const bool qp = old_escapes_ && (value.find('\n') != std::string_view::npos || !PlainAscii(value));
  if (qp) {
    line += params;
    line += ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    AppendQuotedPrintable(line, value);
    out += line;
    out += eol_;
    return;
  }
  line += params;
  line += ':';
  line += value;
  AppendFoldedLine(out, line, eol_);
}

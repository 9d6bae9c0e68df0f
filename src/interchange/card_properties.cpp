/*
 * Turns a card's text into properties to show a person, with helpers that put types and sizes into
 * words. ReadCardProperties goes over SplitCard's lines twice: the first pass gathers the version
 * and the group labels, which the second needs, as a label may stand after the property it names.
 * A value that is not inline data is then decoded from quoted-printable, split, and converted to
 * UTF-8, in that order. Results are appended to out, which is not cleared first.
 */
#include "interchange/card_properties.h"

#include <algorithm>
#include <map>

#include "interchange/text_codec.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_rewrite.h"
#include "text/text_helpers.h"

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The group a content line's name carries ("item1" of "item1.TEL;TYPE=CELL:..."), lower case.
std::string GroupOf(std::string_view line) {
  // Stopping at the first ";" or ":" keeps a dot in a parameter or value from being taken for the
  // end of a group.
  const size_t name_end = std::min(line.find(';'), line.find(':'));
  const size_t dot = line.substr(0, name_end).rfind('.');
  return dot == std::string_view::npos ? std::string() : Lower(line.substr(0, dot));
}

bool Structured(std::string_view name) { return name == "N" || name == "ADR" || name == "ORG"; }

std::string Utf8Value(const Property& p, std::string_view raw) {
  Charset charset = Charset::Utf8;
  const std::string_view named = p.Param("CHARSET");
  // Without a CHARSET the value counts as UTF-8; a name that CharsetNamed does not know makes it
  // Latin-1.
  if (!named.empty() && !CharsetNamed(named, charset)) charset = Charset::Latin1;
  std::string out;
  // Text that is not what it says it is is shown byte by byte, as Latin-1 shows any byte.
  if (!AppendAsUtf8(out, raw, charset)) AppendAsUtf8(out, raw, Charset::Latin1);
  return out;
}

}  // namespace

bool CardProperty::HasType(std::string_view type) const {
  return std::find(types.begin(), types.end(), type) != types.end();
}

void ReadCardProperties(std::string_view card, std::vector<CardProperty>& out) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  Property p;
  bool old_escapes = false;
  std::map<std::string, std::string> labels;  // by group
  for (const CardLine& line : lines) {
    if (line.depth != 1 || !ParseProperty(line.text, p)) continue;
    if (p.name == "VERSION") old_escapes = p.value == "2.1";
    if (p.name != "X-ABLABEL") continue;
    std::string label = Utf8Value(p, p.value);
    // The wrapping takes four bytes at each end: "_$!<Mobile>!$_" has 14, so 6 are kept from the
    // fifth on. At exactly 8 nothing stands inside, and the label stays as it is.
    if (label.size() > 8 && label.rfind("_$!<", 0) == 0 && label.compare(label.size() - 4, 4, ">!$_") == 0)
      label = label.substr(4, label.size() - 8);
    labels[GroupOf(line.text)] = label;
  }
  ValueParts parts;
  std::string decoded;
  for (const CardLine& line : lines) {
    if (line.depth != 1 || !ParseProperty(line.text, p)) continue;
    if (p.name == "BEGIN" || p.name == "END" || p.name == "VERSION" || p.name == "X-ABLABEL") continue;
    CardProperty& c = out.emplace_back();
    c.name = std::string(p.name);
    // Labels without a group are stored under the empty key, so an ungrouped property must not
    // look there.
    if (const std::string group = GroupOf(line.text); !group.empty() && labels.count(group) > 0)
      c.label = labels[group];
    for (const Property::Parameter& param : p.Params()) {
      if (!param.key.empty() && !SameText(param.key, "TYPE")) continue;
      const std::string_view list = param.Value();
      // For "WORK,VOICE" at goes 0, 5, 11 and the loop ends past size 10; the empty piece after a
      // trailing comma is dropped below.
      for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        // 2.1's bare words also say how the value is written, which is no type.
        const std::string type = Lower(list.substr(at, comma - at));
        if (!type.empty() && type != "quoted-printable" && type != "base64" && type != "8bit" && type != "7bit")
          c.types.push_back(type);
        at = comma + 1;
      }
    }
    const std::string_view value = p.value;
    // Types and label are already set here, so a photo keeps them and only its parts stay empty.
    if ((c.data_bytes = InlineDataBytes(p)) >= 0) continue;
    std::string_view raw = value;
    if (p.QuotedPrintable()) {
      DecodeQuotedPrintable(value, decoded);
      raw = decoded;
    }
    // Splitting follows the decoding, so a ";" written as "=3B" also separates the parts of a
    // structured value.
    SplitValue(raw, Structured(c.name), old_escapes, parts);
    for (const std::string_view part : parts.parts) c.parts.push_back(Utf8Value(p, part));
  }
}

std::string KindsOf(const CardProperty& p) {
  if (!p.label.empty()) return p.label;
  std::string kinds;
  for (const std::string& type : p.types) {
    if (type == "voice" || type == "internet" || type == "pref" || type == "x400") continue;
    kinds += (kinds.empty() ? "" : ", ") + (type == "cell" ? std::string("mobile") : type);
  }
  return kinds;
}

int64_t Base64DataBytes(std::string_view base64) {
  // Three bytes for every four characters, less the padding and the blanks of folds.
  int64_t chars = 0;
  for (const char c : base64)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/') ++chars;
  // "QUJD" counts 4 characters and gives 3 bytes; "QQ==" counts 2, and 6 / 4 rounds down to 1.
  return chars * 3 / 4;
}

std::string DataSizeText(int64_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 gets one before the 2
    // and the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return "(" + grouped + " bytes)";
}

int64_t InlineDataBytes(const Property& p) {
  std::string_view data = p.value;
  const size_t uri_data = data.substr(0, 5) == "data:" ? data.find(";base64,") : std::string_view::npos;
  // The 8 is the length of ";base64,". Empty data gives 0 rather than -1 and so still counts as
  // inline.
  if (uri_data != std::string_view::npos) data.remove_prefix(uri_data + 8);
  else if (!p.Base64()) return -1;
  return Base64DataBytes(data);
}

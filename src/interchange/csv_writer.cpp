#include "interchange/csv_writer.h"

#include <array>

#include "interchange/contact_fields.h"
#include "interchange/text_codec.h"

void AppendCsvHeader(std::string& out) {
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    out += kContactFields[i].name;
  }
  out += "\r\n";
}

namespace {

bool NeedsQuotes(std::string_view value) {
  for (char c : value)
    if (c == ',' || c == '"') return true;
  return false;
}

// The bytes that go out as they are: printable ASCII but the comma and the quote.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 32; b < 127; ++b) plain[b] = b != ',' && b != '"';
  return plain;
}();

bool Plain(std::string_view value) {
  for (char c : value)
    if (!kPlain[static_cast<uint8_t>(c)]) return false;
  return true;
}

}  // namespace

void AppendCsvRow(const ContactRecord& record, std::string& out) {
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    const std::string_view value = FieldValue(record, kContactFields[i]);
    if (Plain(value)) {  // most values, which go out as they are
      out.append(value);
      continue;
    }
    // No byte of the book becomes a line break outside (those bytes go out as their glyphs),
    // so only commas and quotes call for quoting.
    if (!NeedsQuotes(value)) {
      AppendCp437AsUtf8(out, value);
      continue;
    }
    out += '"';
    size_t start = 0;
    for (size_t quote; (quote = value.find('"', start)) != std::string_view::npos; start = quote + 1) {
      AppendCp437AsUtf8(out, value.substr(start, quote + 1 - start));
      out += '"';
    }
    AppendCp437AsUtf8(out, value.substr(start));
    out += '"';
  }
  out += "\r\n";
}

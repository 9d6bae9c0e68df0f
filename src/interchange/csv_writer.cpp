#include "interchange/csv_writer.h"

#include <array>
#include <iterator>
#include <vector>

#include "interchange/card_properties.h"
#include "interchange/contact_fields.h"
#include "interchange/text_codec.h"

void AppendCsvHeader(std::string& out, bool card_columns) {
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    out += kContactFields[i].name;
  }
  if (card_columns)
    for (const char* column : kCsvCardColumns) (out += ',') += column;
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

namespace {

// A value as a column, cp437 saying whether its bytes are code page 437's (else UTF-8's).
void AppendValue(std::string& out, std::string_view value, bool cp437) {
  const auto put = [&](std::string_view piece) {
    if (cp437) AppendCp437AsUtf8(out, piece);
    else out.append(piece);
  };
  if (Plain(value)) {  // most values, which go out as they are
    out.append(value);
    return;
  }
  // No byte of the book becomes a line break outside (those bytes go out as their glyphs),
  // so only commas and quotes call for quoting; a card's value has its line breaks quoted.
  const bool breaks = !cp437 && value.find_first_of("\r\n") != std::string_view::npos;
  if (!NeedsQuotes(value) && !breaks) {
    put(value);
    return;
  }
  out += '"';
  size_t start = 0;
  for (size_t quote; (quote = value.find('"', start)) != std::string_view::npos; start = quote + 1) {
    put(value.substr(start, quote + 1 - start));
    out += '"';
  }
  put(value.substr(start));
  out += '"';
}

}  // namespace

void AppendCsvRow(const ContactRecord& record, std::string& out, const CsvCardValues* card) {
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    AppendValue(out, FieldValue(record, kContactFields[i]), true);
  }
  if (card != nullptr) {
    for (const std::string& email : card->emails) AppendValue(out += ',', email, false);
    for (const std::string& label : card->phone_labels) AppendValue(out += ',', label, false);
  }
  out += "\r\n";
}

void CsvCardValuesOf(std::string_view card, const ContactRecord& record, CsvCardValues& values) {
  values = CsvCardValues();
  std::vector<CardProperty> properties;
  ReadCardProperties(card, properties);
  size_t emails = 0;
  std::string phones[2];
  AppendCp437AsUtf8(phones[0], ShortText(record.Phone1));
  AppendCp437AsUtf8(phones[1], ShortText(record.Phone2));
  for (const CardProperty& p : properties) {
    if (p.parts.empty() || p.parts[0].empty()) continue;
    if (p.name == "EMAIL" && emails < std::size(values.emails)) values.emails[emails++] = p.parts[0];
    if (p.name != "TEL") continue;
    // A phone's label is that of the card's line with its number.
    std::string_view number = p.parts[0];
    if (number.substr(0, 4) == "tel:") number.remove_prefix(4);
    for (size_t k = 0; k < 2; ++k)
      if (values.phone_labels[k].empty() && !phones[k].empty() && number == phones[k])
        values.phone_labels[k] = KindsOf(p);
  }
}

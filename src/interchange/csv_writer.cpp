#include "interchange/csv_writer.h"

#include "interchange/contact_fields.h"
#include "interchange/text_codec.h"

void AppendCsvHeader(std::string& out) {
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    out += kContactFields[i].name;
  }
  out += "\r\n";
}

void AppendCsvRow(const ContactRecord& record, std::string& out) {
  std::string value;
  for (size_t i = 0; i < kContactFieldCount; ++i) {
    if (i > 0) out += ',';
    value.clear();
    AppendCp437AsUtf8(value, FieldValue(record, kContactFields[i]));
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

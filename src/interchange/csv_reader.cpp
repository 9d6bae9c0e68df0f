#include "interchange/csv_reader.h"

#include <string>
#include <string_view>

namespace {

class Reader {
 public:
  Reader(LineInput& in, ReadError& error) : in_(in), error_(error) {}
  // The values of the next row; false at the end of the input or at a fault (error's reason
  // set). row_line is the line the row begins on.
  bool NextRow(std::vector<std::string>& values, int64_t& row_line);
  bool Fail(int64_t line, std::string reason) {
    error_.line = line;
    error_.reason = std::move(reason);
    return false;
  }

 private:
  LineInput& in_;
  ReadError& error_;
  std::string line_;
};

bool Reader::NextRow(std::vector<std::string>& values, int64_t& row_line) {
  values.clear();
  if (!ReadInputLine(in_, line_)) return false;
  row_line = in_.line_number;
  if (row_line == 1 && StartsAsUtf16(line_)) return Fail(1, "text is UTF-16; save the file as UTF-8");
  values.emplace_back();
  bool quoted = false;      // inside a quoted value
  bool after_quote = false; // a quoted value has closed
  while (true) {
    for (size_t i = 0; i < line_.size(); ++i) {
      const char c = line_[i];
      if (quoted) {
        if (c != '"') {
          values.back() += c;
        } else if (i + 1 < line_.size() && line_[i + 1] == '"') {
          values.back() += '"';
          ++i;
        } else {
          quoted = false;
          after_quote = true;
        }
      } else if (c == ',') {
        values.emplace_back();
        after_quote = false;
      } else if (after_quote) {
        return Fail(in_.line_number, "text after the closing quote of a value");
      } else if (c == '"' && values.back().empty()) {
        quoted = true;
      } else {
        values.back() += c;  // a quote inside an unquoted value is taken as it stands
      }
    }
    if (!quoted) return true;
    // A line break inside quotes belongs to the value.
    if (!ReadInputLine(in_, line_)) return Fail(row_line, "the quoted value begun on this line is not closed");
    values.back() += '\n';
  }
}

bool BlankRow(const std::vector<std::string>& values) { return values.size() == 1 && values[0].empty(); }

}  // namespace

bool ReadCsv(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
             ReadError& error) {
  Reader reader(in, error);
  std::vector<std::string> values;
  int64_t line = 0;
  error.reason.clear();
  do {
    if (!reader.NextRow(values, line)) return error.reason.empty();  // an empty file holds no contacts
  } while (BlankRow(values));

  std::vector<const ContactField*> columns;
  bool any_field = false;
  for (const std::string& name : values) {
    std::string_view trimmed = name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    const ContactField* field = ContactFieldNamed(trimmed);
    for (const ContactField* seen : columns)
      if (field != nullptr && seen == field)
        return reader.Fail(line, "column " + std::string(field->name) + " appears twice");
    if (field == nullptr && !trimmed.empty()) tally.ignored_columns.emplace_back(trimmed);
    any_field = any_field || field != nullptr;
    columns.push_back(field);
  }
  if (!any_field)
    return reader.Fail(line, "no column of the header names a field (RecordNo, First, Last, Company, ...)");

  std::string cp437;
  while (reader.NextRow(values, line)) {
    if (BlankRow(values)) continue;
    if (values.size() > columns.size())
      return reader.Fail(line, "the row has " + std::to_string(values.size()) + " values, the header " +
                                   std::to_string(columns.size()) + " columns");
    ContactRecord record = ClearedRecord();
    for (size_t i = 0; i < values.size(); ++i) {
      if (columns[i] == nullptr) continue;
      cp437.clear();
      if (!AppendAsCp437(cp437, values[i], Charset::Utf8, tally.replaced))
        return reader.Fail(line, "text is not UTF-8");
      SetFieldValue(record, *columns[i], cp437, tally);
    }
    if (RecordHasText(record))
      records.push_back(record);
    else
      ++tally.skipped_empty;
  }
  return error.reason.empty();
}

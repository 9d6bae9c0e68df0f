#include "interchange/csv_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "interchange/text_codec.h"

namespace {

class Reader {
 public:
  Reader(LineInput& in, ReadError& error) : in_(in), error_(error) {}
  // Reads the next row; false at the end of the input or at a fault (error's reason set).
  // row_line is the line the row begins on.
  bool NextRow(int64_t& row_line);
  size_t Count() const { return count_; }
  // Value i of the row, valid until the next row is read.
  std::string_view Value(size_t i) const { return simple_ ? std::string_view(views_[i]) : values_[i]; }
  bool BlankRow() const { return count_ == 1 && Value(0).empty(); }
  bool Fail(int64_t line, std::string reason) {
    error_.line = line;
    error_.reason = std::move(reason);
    return false;
  }

 private:
  LineInput& in_;
  ReadError& error_;
  std::string_view line_;  // valid until the next line is read
  bool SimpleRow();
  // The row's values: where they lie in its line when the row is simple, as most are, else
  // put together in values_, of which the first count_ are the row's (all are reused).
  bool simple_ = false;
  std::vector<std::string_view> views_;
  std::vector<std::string> values_;
  size_t count_ = 0;
};

// Takes the row as pieces of its line when it is that simple: no value goes on over a line
// break, holds a doubled quote or has text after its closing quote. False for any other row,
// which is then read the long way from its start.
bool Reader::SimpleRow() {
  const std::string_view line = line_;
  views_.clear();
  size_t i = 0;
  while (true) {
    if (i < line.size() && line[i] == '"') {
      const size_t quote = line.find('"', i + 1);
      if (quote == std::string_view::npos || (quote + 1 < line.size() && line[quote + 1] != ',')) return false;
      views_.push_back(line.substr(i + 1, quote - i - 1));
      i = quote + 1;
    } else {
      const size_t comma = std::min(line.find(',', i), line.size());
      views_.push_back(line.substr(i, comma - i));
      i = comma;
    }
    if (i == line.size()) return true;
    ++i;  // past the comma
  }
}

bool Reader::NextRow(int64_t& row_line) {
  std::vector<std::string>& values = values_;
  size_t& count = count_;
  count = 0;
  auto next_value = [&] {
    if (count == values.size()) values.emplace_back();
    values[count++].clear();
  };
  if (!ReadInputLine(in_, line_)) return false;
  row_line = in_.line_number;
  if (row_line == 1 && StartsAsUtf16(line_)) return Fail(1, "text is UTF-16; save the file as UTF-8");
  simple_ = SimpleRow();
  if (simple_) {
    count = views_.size();
    return true;
  }
  next_value();
  bool quoted = false;       // inside a quoted value
  bool after_quote = false;  // a quoted value has closed
  while (true) {
    const std::string_view line = line_;
    size_t i = 0;
    while (i < line.size()) {
      std::string& value = values[count - 1];
      if (quoted) {
        const size_t quote = line.find('"', i);
        if (quote == std::string_view::npos) {
          value.append(line, i);
          break;
        }
        value.append(line, i, quote - i);
        if (quote + 1 < line.size() && line[quote + 1] == '"') {
          value += '"';
          i = quote + 2;
        } else {
          quoted = false;
          after_quote = true;
          i = quote + 1;
        }
        continue;
      }
      const char c = line[i];
      if (c == ',') {
        next_value();
        after_quote = false;
        ++i;
      } else if (after_quote) {
        return Fail(in_.line_number, "text after the closing quote of a value");
      } else if (c == '"' && value.empty()) {
        quoted = true;
        ++i;
      } else {
        // An unquoted run up to the next comma; a quote inside it is taken as it stands.
        size_t stop = line.find(',', i);
        if (stop == std::string_view::npos) stop = line.size();
        value.append(line, i, stop - i);
        i = stop;
      }
    }
    if (!quoted) break;
    // A line break inside quotes belongs to the value.
    if (!ReadInputLine(in_, line_)) return Fail(row_line, "the quoted value begun on this line is not closed");
    values[count - 1] += '\n';
  }
  return true;
}

}  // namespace

bool ReadCsv(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
             ReadError& error) {
  Reader reader(in, error);
  int64_t line = 0;
  error.reason.clear();
  do {
    if (!reader.NextRow(line)) return error.reason.empty();  // an empty file holds no contacts
  } while (reader.BlankRow());

  std::vector<const ContactField*> columns;
  bool any_field = false;
  for (size_t c = 0; c < reader.Count(); ++c) {
    std::string_view trimmed = reader.Value(c);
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
  while (reader.NextRow(line)) {
    if (reader.BlankRow()) continue;
    if (reader.Count() > columns.size())
      return reader.Fail(line, "the row has " + std::to_string(reader.Count()) + " values, the header " +
                                   std::to_string(columns.size()) + " columns");
    // The record is built in place at the end of the records, and taken back out when the
    // row gives it no text or cannot be read.
    ContactRecord& record = records.emplace_back();
    for (size_t i = 0; i < reader.Count(); ++i) {
      if (columns[i] == nullptr) continue;
      const std::string_view value = reader.Value(i);
      if (PlainAscii(value)) {  // its own code page 437, as most values are
        SetFieldValue(record, *columns[i], value, tally);
        continue;
      }
      cp437.clear();
      if (!AppendAsCp437(cp437, value, Charset::Utf8, tally.replaced)) {
        records.pop_back();
        return reader.Fail(line, "text is not UTF-8");
      }
      SetFieldValue(record, *columns[i], cp437, tally);
    }
    if (!RecordHasText(record)) {
      records.pop_back();
      ++tally.skipped_empty;
    }
  }
  return error.reason.empty();
}

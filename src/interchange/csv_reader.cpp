#include "interchange/csv_reader.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "interchange/csv_card.h"
#include "interchange/csv_columns.h"
#include "interchange/field_fitting.h"
#include "interchange/text_codec.h"
#include "platform/clock.h"
#include "text/text_helpers.h"

namespace {

// The separator of a file is the one of comma, semicolon and tab its first line holds most
// of outside quotes; a comma when it holds none.
char SeparatorOf(std::string_view line) {
  size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    counts[0] += c == ',';
    counts[1] += c == ';';
    counts[2] += c == '\t';
  }
  if (counts[1] > counts[0] && counts[1] >= counts[2]) return ';';
  if (counts[2] > counts[0] && counts[2] > counts[1]) return '\t';
  return ',';
}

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
  char sep_ = 0;  // the separator, found on the first line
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
      if (quote == std::string_view::npos || (quote + 1 < line.size() && line[quote + 1] != sep_)) return false;
      views_.push_back(line.substr(i + 1, quote - i - 1));
      i = quote + 1;
    } else {
      const size_t comma = std::min(line.find(sep_, i), line.size());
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
  if (sep_ == 0) sep_ = SeparatorOf(line_);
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
      if (c == sep_) {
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
        size_t stop = line.find(sep_, i);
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

namespace {

// The columns a file's rows are read by.
struct CsvColumns {
  std::vector<std::string> names;
  std::vector<ColumnRole> roles;
  std::vector<std::string> address_groups;  // the address groups' names, in the order first met
  std::vector<const char*> defaults;        // each column's value that says nothing, or nullptr
  std::vector<bool> display_names;          // each column's: an e-mail address's display name
  // Where each column's value stands among the tally's ignored names, once it is known: a big
  // file counts each without looking the name up.
  std::vector<size_t> ignored_at;
  bool plain = true;               // each column a field or none: no parts to put together
  bool first_row_is_data = false;  // --columns named them over a first row that is a contact
};

// The roles of the columns; false (with the fault) for a field named twice. A column that no
// field takes, or whose value goes on the card only, is listed among those ignored, which the
// summary of an import keeping no cards names.
bool PlanColumns(const std::vector<std::string>& names, std::vector<ColumnRole>& roles, bool& plain,
                 std::vector<std::string>& address_groups, ImportTally& tally, std::string& problem) {
  plain = true;
  bool any = false;
  for (const std::string& name : names) {
    std::string_view trimmed = name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    const ColumnRole role = RoleOfColumn(trimmed, address_groups);
    if (role.kind == ColumnKind::Field)
      for (const ColumnRole& seen : roles)
        if (seen.kind == ColumnKind::Field && seen.field == role.field) {
          problem = "column " + std::string(role.field->name) + " appears twice";
          return false;
        }
    const bool card_only = role.kind == ColumnKind::None || CardOnlyKind(role.kind);
    if (card_only && !trimmed.empty()) tally.ignored_columns.emplace_back(trimmed);
    plain = plain && (role.kind == ColumnKind::Field || role.kind == ColumnKind::None);
    any = any || !card_only;
    roles.push_back(role);
  }
  if (!any) problem = "no column of the header names a field (RecordNo, First, Last, Company, ...)";
  return any;
}

bool HasNameCompanyOrPhone(const ContactRecord& r) {
  return ShortLength(r.First) + ShortLength(r.Last) + ShortLength(r.Company) + ShortLength(r.Phone1) +
             ShortLength(r.Phone2) + ShortLength(r.Fax) > 0;
}

// The columns of the first row, or --columns' over it; false (the fault told) for a header
// that names no field, or one twice.
bool ReadColumns(Reader& reader, int64_t line, const CsvOptions& options, CsvColumns& columns, ImportTally& tally) {
  for (size_t c = 0; c < reader.Count(); ++c) columns.names.emplace_back(reader.Value(c));
  // Named columns: the first row is their header when it names columns only.
  if (!options.columns.empty()) {
    std::vector<std::string> groups;
    for (const std::string& name : columns.names)
      columns.first_row_is_data =
          columns.first_row_is_data || (!name.empty() && RoleOfColumn(name, groups).kind == ColumnKind::None);
    columns.names = options.columns;
  }
  std::string problem;
  ImportTally header_tally;
  if (!PlanColumns(columns.names, columns.roles, columns.plain, columns.address_groups, header_tally, problem))
    return reader.Fail(line, problem);
  tally.ignored_columns = std::move(header_tally.ignored_columns);
  columns.ignored_at.assign(columns.names.size(), ~size_t{0});
  for (const std::string& name : columns.names) {
    columns.defaults.push_back(DefaultColumnValue(name));
    columns.display_names.push_back(name.find("Display Name") != std::string::npos && SameText(name.substr(0, 6), "E-mail"));
  }
  return true;
}

// What goes on the card, said for the summary of an import that keeps cards.
const char* KeptProperty(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Email:
    case ColumnKind::EmailValue: return "EMAIL";
    case ColumnKind::WebPage:
    case ColumnKind::WebValue: return "URL";
    case ColumnKind::Nickname: return "NICKNAME";
    case ColumnKind::Groups: return "CATEGORIES";
    case ColumnKind::JobTitle: return "TITLE";
    case ColumnKind::NamePrefix:
    case ColumnKind::NameSuffix: return "N prefix or suffix";
    case ColumnKind::Gender: return "GENDER";
    case ColumnKind::Photo: return "PHOTO";
    default: return nullptr;  // a label, or a value that the others show
  }
}

// Whether value, of an e-mail address's display name, is one Outlook makes of an address of the
// row: the address itself, or a name with the address in brackets.
bool DisplayOfAnAddress(std::string_view value, const RowParts& parts) {
  for (const TypedValue& email : parts.emails) {
    if (value == email.value) return true;
    const size_t at = value.find(email.value);
    if (at != std::string_view::npos && at > 0 && value[at - 1] == '(' &&
        value.substr(at + email.value.size(), 1) == ")")
      return true;
  }
  return false;
}

// A value of a column that no field takes: on the card, and reported.
void TakeCardOnly(CsvColumns& columns, size_t i, std::string_view value, ContactRecord& record,
                  RowParts& parts, ImportTally& tally) {
  const ColumnRole& role = columns.roles[i];
  const std::string& name = columns.names[i];
  if (name.empty() || (columns.defaults[i] != nullptr && SameText(value, columns.defaults[i])) ||
      (columns.display_names[i] && DisplayOfAnAddress(value, parts)))
    return;
  const size_t groups = parts.groups.size();
  // A photo's column holds the address of the picture; anything else is the column's own.
  const bool other = role.kind == ColumnKind::None ||
                     (role.kind == ColumnKind::Photo && !SameText(value.substr(0, 7), "http://") &&
                      !SameText(value.substr(0, 8), "https://"));
  const char* property = other ? nullptr : KeptProperty(role.kind);
  if (other) {
    parts.others.emplace_back(i, value);
    parts.for_card = true;
  } else {
    parts.Take(role, value, tally, record);
    if (role.kind == ColumnKind::Groups && parts.groups.size() == groups) return;  // none but Google's own
  }
  if (!other && property == nullptr) return;
  if (tally.on_card) {
    // A photo's column is counted under one name or the other, row by row.
    size_t& at = columns.ignored_at[i];
    if (at < tally.ignored.size() && role.kind != ColumnKind::Photo)
      tally.IgnoreAt(at);
    else
      at = tally.Ignore(property != nullptr ? std::string_view(property) : std::string_view(name));
  }
  tally.Lose(name, value, false);
}

// The row's values set into record, the parts of fields put together from several columns
// into parts; false when a value is not of the file's charset.
bool ReadRow(const Reader& reader, CsvColumns& columns, const CsvOptions& options, ContactRecord& record,
             RowParts& parts, ImportTally& tally, std::string& utf8) {
  static const ContactField* const state_field = ContactFieldNamed("State");
  for (size_t i = 0; i < reader.Count(); ++i) {
    const ColumnRole& role = columns.roles[i];
    std::string_view value = reader.Value(i);
    if (value.empty()) continue;
    // Every value as UTF-8, checked: the card keeps what the record cannot.
    if (!PlainAscii(value)) {
      utf8.clear();
      if (!AppendAsUtf8(utf8, value, options.charset)) return false;
      value = utf8;
    }
    if (role.kind == ColumnKind::None || CardOnlyKind(role.kind))
      TakeCardOnly(columns, i, value, record, parts, tally);
    else if (role.field == state_field)
      SetRegionFromUtf8(record, value, tally, parts);
    else if (role.kind == ColumnKind::Field)
      SetFieldFromUtf8(record, *role.field, value, tally, parts);
    else
      parts.Take(role, value, tally, record);
  }
  return true;
}

}  // namespace

bool ReadCsv(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error) {
  return ReadCsvWith(in, records, tally, error, CsvOptions());
}

bool ReadCsvWith(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
                 ReadError& error, const CsvOptions& options) {
  Reader reader(in, error);
  int64_t line = 0;
  error.reason.clear();
  do {
    if (!reader.NextRow(line)) return error.reason.empty();  // an empty file holds no contacts
  } while (reader.BlankRow());
  CsvColumns columns;
  if (!ReadColumns(reader, line, options, columns, tally)) return false;

  std::string utf8, card;
  RowParts parts;
  parts.address_groups = &columns.address_groups;
  const int this_year = tally.on_card ? DosGetDate().year : 0;
  const int64_t header_line = line;
  int64_t rows = 0, named = 0;
  bool row_ready = columns.first_row_is_data;
  while (row_ready || reader.NextRow(line)) {
    row_ready = false;
    if (reader.BlankRow()) continue;
    if (reader.Count() > columns.roles.size())
      return reader.Fail(line, "the row has " + std::to_string(reader.Count()) + " values, the header " +
                                   std::to_string(columns.roles.size()) + " columns");
    // The record is built in place at the end of the records, and taken back out when the
    // row gives it no text or cannot be read.
    ContactRecord& record = records.emplace_back();
    tally.current = records.size() - 1;
    parts.Clear();
    if (!ReadRow(reader, columns, options, record, parts, tally, utf8)) {
      records.pop_back();
      return reader.Fail(line, "text is not UTF-8 (--charset may say what it is)");
    }
    if (!columns.plain) RowEnd(parts, record, tally);
    ++rows;
    if (!RecordHasText(record)) {
      tally.DropLosses(records.size() - 1);
      records.pop_back();
      ++tally.skipped_empty;
    } else {
      if (HasNameCompanyOrPhone(record)) ++named;
      // The card sees the record as the row gave it, before on_record dates it.
      if (tally.on_card && parts.for_card) {
        card.clear();
        AppendCsvRowCard(record, parts, columns.names, this_year, card);
        tally.on_card(card, record, records.size() - 1);
      }
      if (tally.on_record) tally.on_record(record, records.size() - 1);
    }
  }
  if (!error.reason.empty()) return false;
  // Contacts without a name, a company and a phone come from columns read as something else.
  if (rows > 0 && named == 0)
    return reader.Fail(header_line, "no contact of the file gets a name, a company or a phone: do the "
                                    "columns say what they hold? (--columns can name them)");
  return true;
}

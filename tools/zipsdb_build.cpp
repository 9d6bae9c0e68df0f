// Builds zips.db from a CSV of zip,city,state lines:
//   zipsdb_build INPUT.csv OUTPUT.db
// An optional first line "zip,city,state" is a heading. Fields may be double-quoted. ZIPs are
// five digits, states two letters; cities are upper-cased, hyphens and slashes become spaces,
// runs of spaces one, other characters are dropped, and the result is cut to 18. The entries
// come out sorted by number, one per ZIP (the first line of a ZIP wins). A malformed line
// stops the build with its line number, and nothing is written.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "lookup/zip_database.h"
#include "text/text_helpers.h"

namespace {

struct Row {
  std::string city;
  std::string state;
};

// Splits one CSV line; false on a quote left open or stray text after a closing quote.
bool SplitCsv(const std::string& line, std::vector<std::string>& fields) {
  fields.assign(1, "");
  size_t i = 0;
  while (i <= line.size()) {
    std::string& field = fields.back();
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      if (i < line.size() && line[i] != ',') return false;
    } else {
      while (i < line.size() && line[i] != ',') field += line[i++];
    }
    if (i >= line.size()) break;
    ++i;  // the comma
    fields.emplace_back();
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The city in the letters and spaces that the entry's five-bit codes can hold.
std::string CityCodesText(const std::string& city) {
  std::string out;
  for (char c : city) {
    char u = UpperChar(c);
    if (u == '-' || u == '/') u = ' ';
    if (u == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else if (u >= 'A' && u <= 'Z') {
      out += u;
    }
  }
  out = Trim(out);
  if (out.size() > kZipCityCodes) out = Trim(out.substr(0, kZipCityCodes));
  return out;
}

bool ParseLine(const std::string& line, int32_t& zip, Row& row, std::string& error) {
  std::vector<std::string> fields;
  if (!SplitCsv(line, fields)) {
    error = "unbalanced quotes";
    return false;
  }
  if (fields.size() != 3) {
    error = "expected 3 fields (zip,city,state), found " + std::to_string(fields.size());
    return false;
  }
  const std::string zip_text = Trim(fields[0]);
  if (zip_text.size() != 5 ||
      !std::all_of(zip_text.begin(), zip_text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    error = "ZIP code \"" + zip_text + "\" is not five digits";
    return false;
  }
  zip = std::stoi(zip_text);
  row.city = CityCodesText(fields[1]);
  if (row.city.empty()) {
    error = "city \"" + fields[1] + "\" has no letters";
    return false;
  }
  row.state = Trim(fields[2]);
  for (char& c : row.state)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (row.state.size() != 2 ||
      !std::all_of(row.state.begin(), row.state.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    error = "state \"" + fields[2] + "\" is not two letters";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zipsdb_build INPUT.csv OUTPUT.db\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::map<int32_t, Row> rows;
  size_t duplicates = 0;
  std::string line;
  for (size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty()) continue;
    if (number == 1 && line == "zip,city,state") continue;
    int32_t zip = 0;
    Row row;
    std::string error;
    if (!ParseLine(line, zip, row, error)) {
      std::cerr << argv[1] << ":" << number << ": " << error << "\n";
      return 1;
    }
    if (!rows.emplace(zip, row).second) ++duplicates;
  }
  if (in.bad()) {
    std::cerr << argv[1] << ": read error\n";
    return 1;
  }

  const std::string temp = std::string(argv[2]) + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  for (const auto& [zip, row] : rows) {
    const ZipEntryBytes bytes = EncodeZipEntry(zip, row.city, row.state);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  out.close();
  if (!out || std::rename(temp.c_str(), argv[2]) != 0) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(temp.c_str());
    return 1;
  }
  std::cerr << argv[2] << ": " << rows.size() << " entries";
  if (duplicates > 0) std::cerr << " (" << duplicates << " repeated ZIP lines dropped)";
  std::cerr << "\n";
  return 0;
}

/*
 * Sets out a contact as lines of label and value for a person to read: first the record's filled
 * fields, then, where a kept card is given, that card's properties under a heading of their own.
 * ContactText gathers each part as a list of entries, and AppendEntries aligns and prints it. For
 * a card, Named picks the label or hides the property, LabelOf adds its kinds, and ValueLines
 * turns its parts into lines.
 */
#include "interchange/contact_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "interchange/card_properties.h"
#include "interchange/text_codec.h"
#include "interchange/vcard_dates.h"
#include "interchange/vcard_writer.h"
#include "platform/run_time_error.h"

namespace {

// A label and its value's lines.
using Entry = std::pair<std::string, std::vector<std::string>>;

// The characters of a UTF-8 text, as a terminal gives each a column.
size_t Characters(std::string_view utf8) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so "Ł", two bytes, counts as
  // one.
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The entries as lines, the values in one column after the longest label.
void AppendEntries(std::string& out, const std::vector<Entry>& entries) {
  // The width is the longest label's, so the padding below cannot fall under one blank. With
  // "Last:" (5) and "Company:" (8), "Last:" gets 8 + 1 - 5 = 4 blanks. An entry without lines
  // would print nothing, not even its label.
  size_t width = 0;
  for (const Entry& e : entries) width = std::max(width, Characters(e.first));
  for (const auto& [label, lines] : entries)
    for (size_t i = 0; i < lines.size(); ++i) {
      // Only the first line bears the label; later ones are padded by the full width, which keeps
      // them in the value column.
      const std::string head = i == 0 ? label : "";
      out += head + std::string(width + 1 - Characters(head), ' ') + PrintableText(lines[i]) + '\n';
    }
}

// Splits at line feeds and drops a carriage return before each. There is always at least one line:
// an empty text gives one empty line, and "a\n" gives "a" and an empty one.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    const size_t end = text.find('\n', at);
    std::string line(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

// What the card calls its properties, for a person; those that say nothing to one go unshown.
const char* Named(std::string_view name) {
  // A null label hides the property, which differs from the empty one returned for a name not
  // listed. The comparison minds case, so a name in other letters than these counts as not listed.
  static constexpr std::pair<const char*, const char*> kNames[] = {
      {"FN", "Name"},         {"NICKNAME", "Nickname"}, {"ORG", "Company"},       {"TITLE", "Title"},
      {"ROLE", "Role"},       {"EMAIL", "E-mail"},      {"TEL", "Phone"},         {"ADR", "Address"},
      {"URL", "Web page"},    {"BDAY", "Birthday"},     {"ANNIVERSARY", "Anniversary"},
      {"NOTE", "Note"},       {"CATEGORIES", "Groups"}, {"PHOTO", "Photo"},       {"LOGO", "Logo"},
      {"IMPP", "Chat"},       {"GENDER", "Gender"},     {"LANG", "Language"},     {"TZ", "Time zone"},
      {"GEO", "Position"},    {kOtherDateProperty, "Other date"},
      {"PRODID", nullptr},    {"REV", nullptr},         {"UID", nullptr},         {kRecordNoProperty, nullptr},
      {kContactDateProperty, nullptr}, {"KIND", nullptr}, {"X-ABSHOWAS", nullptr}, {"N", nullptr},
  };
  for (const auto& [card, person] : kNames)
    if (name == card) return person;
  return "";  // shown by its own name
}

// The property's label for a person: "Phone (mobile)", "E-mail (work)".
std::string LabelOf(const CardProperty& p, const char* named) {
  const std::string label = *named != '\0' ? named : p.name;
  const std::string kinds = KindsOf(p);
  return kinds.empty() ? label + ":" : label + " (" + kinds + "):";
}

// Gives at least one line for every property, if need be an empty one, so that AppendEntries still
// prints the label. Embedded data is shown by its size alone.
std::vector<std::string> ValueLines(const CardProperty& p) {
  if (p.data_bytes >= 0) return {DataSizeText(p.data_bytes)};
  // A card may give fewer parts than its property has places for; a missing one reads as empty.
  auto part = [&](size_t i) { return i < p.parts.size() ? p.parts[i] : std::string(); };
  std::vector<std::string> lines;
  if (p.name == "ADR") {
    // The box and the extended address, the street's lines, the place, the country.
    for (const size_t i : {size_t{0}, size_t{1}, size_t{2}})
      for (const std::string& line : Lines(part(i)))
        if (!line.empty()) lines.push_back(line);
    // Parts 3 to 5 share one line, with blanks only between those that are filled: "Springfield",
    // "" and "12345" give "Springfield 12345".
    std::string place;
    for (const size_t i : {size_t{3}, size_t{4}, size_t{5}})
      if (!part(i).empty()) place += (place.empty() ? "" : " ") + part(i);
    for (const std::string& line : {place, part(6)})
      if (!line.empty()) lines.push_back(line);
    return lines.empty() ? std::vector<std::string>{""} : lines;
  }
  if (p.name == "N") {  // as the name is said: prefix, given, additional, family, suffix
    std::string name;
    for (const size_t i : {size_t{3}, size_t{1}, size_t{2}, size_t{0}, size_t{4}})
      if (!part(i).empty()) name += (name.empty() ? "" : " ") + part(i);
    return {name};
  }
  // Empty parts are skipped with their separator, so an ORG of "Acme", "" and "Sales" becomes
  // "Acme, Sales".
  std::string joined;
  for (const std::string& piece : p.parts)
    if (!piece.empty()) joined += (joined.empty() ? "" : p.name == "ORG" ? ", " : "; ") + piece;
  if (p.name == "TEL" && joined.rfind("tel:", 0) == 0) joined.erase(0, 4);
  // A date as the book writes one (04/15/1996, 04/15), a text as it stands.
  if (p.name == "BDAY" || p.name == "ANNIVERSARY") return {BirthDateFromVCard(joined, 0)};
  // Stepping by 2 passes the comma and the blank just put in: in "a,b,c" the comma at 1 is handled
  // and the search goes on at 3, giving "a, b, c".
  if (p.name == "CATEGORIES" || p.name == "NICKNAME")  // a list: a blank after each comma
    for (size_t at = 0; (at = joined.find(',', at)) != std::string::npos; at += 2) joined.insert(at + 1, " ");
  return Lines(joined);
}

}  // namespace

std::string ContactText(const ContactRecord& r, std::string_view kept_card) {
  struct Field {
    const char* label;
    std::string cp437;
  };
  // The order here is the order of the output.
  const Field fields[] = {
      {"Record #", ShortText(r.RecordNo)},   {"Contact Date:", ShortText(r.ContactDate)},
      {"First:", ShortText(r.First)},        {"Last:", ShortText(r.Last)},
      {"Company:", ShortText(r.Company)},    {"Address1:", ShortText(r.Address1)},
      {"Address2:", ShortText(r.Address2)},  {"City:", ShortText(r.City)},
      {"State:", ShortText(r.State)},        {"Zip:", ShortText(r.Zip)},
      {"Country:", ShortText(r.Country)},    {"Phone 1:", ShortText(r.Phone1)},
      {"Phone 2:", ShortText(r.Phone2)},     {"Fax:", ShortText(r.Fax)},
      {"Note1:", ShortText(r.Note1)},        {"Note2:", ShortText(r.Note2)},
      {"Note3:", ShortText(r.Note3)},        {"Note4:", ShortText(r.Note4)},
      {"Birth date:", ShortText(r.BirthDate)}, {"Other date:", ShortText(r.OtherDate)},
  };
  std::vector<Entry> entries;
  for (const Field& f : fields) {
    // Empty fields are left out, so a record without text gives no lines at all.
    if (f.cp437.empty()) continue;
    std::string utf8;
    // The conversion comes before printing because everything after it works on UTF-8, as the
    // card's values do.
    AppendCp437AsUtf8(utf8, f.cp437);
    entries.push_back({f.label, {utf8}});
  }
  std::string out;
  AppendEntries(out, entries);
  if (kept_card.empty()) return out;

  std::vector<CardProperty> properties;
  ReadCardProperties(kept_card, properties);
  // An FN counts only when its first part holds something; otherwise the name has to come from N.
  const bool has_fn = std::any_of(properties.begin(), properties.end(), [](const CardProperty& p) {
    return p.name == "FN" && !p.parts.empty() && !p.parts[0].empty();
  });
  // The card's entries are a list of their own, so their value column is set by their own labels
  // and may differ from the record's.
  entries.clear();
  for (const CardProperty& p : properties) {
    const char* named = Named(p.name);
    // This has to come before the null test below, since Named hides N and only this line brings
    // it back.
    if (p.name == "N" && !has_fn) named = "Name";  // its parts, where the card has no FN
    if (named == nullptr || p.name.rfind("X-ABLABEL", 0) == 0) continue;
    entries.push_back({LabelOf(p, named), ValueLines(p)});
  }
  // The heading is written only when some property is left to show under it.
  if (entries.empty()) return out;
  out += "\nOn the card:\n";
  AppendEntries(out, entries);
  return out;
}

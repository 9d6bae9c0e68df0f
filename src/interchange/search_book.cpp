/*
 * Searches a book and writes one tab-separated line for each record that matches. Both searches
 * hand WriteMatches a test, and it does the scan, the layout, the buffering and the count, so
 * their lines have the same form. SearchBook tests the record's own fields, while SearchKeptCards
 * tests the card kept under the record's number and still prints the fields of the record. The
 * text looked for is upper-cased once, before the scan, and each value is upper-cased as it is
 * compared.
 */
#include "interchange/search_book.h"

#include <vector>

#include "db/contact_record.h"
#include "db/record_numbers.h"
#include "db/record_store.h"
#include "db/search_rule.h"
#include "interchange/card_properties.h"
#include "interchange/cards_file.h"
#include "interchange/contact_fields.h"
#include "interchange/text_codec.h"
#include "platform/run_time_error.h"

namespace {
// Lines gather in memory up to this many bytes before they are written, so a large book needs
// neither a write for each match nor room for its whole output.
constexpr size_t kFlushAt = 64 * 1024;

template <size_t N>
void Put(std::string& out, const ShortString<N>& field) {
  AppendCp437AsUtf8(out, field.bytes.data() + 1, ShortLength(field));
}

// Whether any field holds upper, case ignored as the screen's search ignores it.
bool AnyFieldHolds(const ContactRecord& r, const std::string& upper) {
  std::string value;
  for (const ContactField& field : kContactFields) {
    // An empty upper is found in every value, so it accepts every record.
    value = UpperSearchText(std::string(FieldValue(r, field)));
    if (value.find(upper) != std::string::npos) return true;
  }
  return false;
}

// Whether a property of the card that the search looks in holds upper.
bool CardHolds(std::string_view card, const std::string& upper, bool all, std::vector<CardProperty>& properties) {
  // The caller lends the same vector for each record; without clearing it, properties of the card
  // before could match for this one.
  properties.clear();
  ReadCardProperties(card, properties);
  for (const CardProperty& p : properties) {
    const bool searched = all || p.name == "FN" || p.name == "N" || p.name == "NICKNAME" || p.name == "ORG";
    if (!searched && p.name != "ADR") continue;
    // The country is the seventh part of an ADR, index 6; an address with fewer parts is passed
    // over. With all, ADR is searched from its first part like the rest.
    for (size_t i = searched ? 0 : 6; i < p.parts.size(); ++i)  // of an address, its country
      if (UpperSearchText(p.parts[i]).find(upper) != std::string::npos) return true;
  }
  return false;
}

// Writes the line of each record matches accepts; their number.
template <class Matches>
int64_t WriteMatches(const std::string& book, DosFile& out, Matches matches_record) {
  std::string lines;
  int64_t matches = 0;
  ScanBook(book, [&](const ContactRecord& r, int64_t, int64_t) {
    if (!matches_record(r)) return;
    ++matches;
    // Field bytes never give a tab or a line break here: those bytes go out as their glyphs.
    Put(lines, r.First);
    if (ShortLength(r.First) > 0 && ShortLength(r.Last) > 0) lines += ' ';
    Put(lines, r.Last);
    lines += '\t';
    Put(lines, r.Company);
    lines += '\t';
    Put(lines, r.Phone1);
    lines += '\t';
    Put(lines, r.Phone2);
    lines += '\t';
    Put(lines, r.City);
    lines += '\n';
    if (lines.size() >= kFlushAt) {
      TextWrite(out, lines);
      lines.clear();
    }
  });
  // Writes what gathered since the last flush, which for a small result is all of it.
  TextWrite(out, lines);
  return matches;
}

}  // namespace

int64_t SearchBook(const std::string& book, const std::string& text, bool all, DosFile& out) {
  const std::string upper = UpperSearchText(text);
  return WriteMatches(book, out, [&](const ContactRecord& r) {
    return all ? AnyFieldHolds(r, upper) : MatchesSearchText(r, upper);
  });
}

int64_t SearchKeptCards(const std::string& book, std::string_view utf8, bool all, DosFile& out) {
  BookCards cards;
  std::string reason;
  if (!OpenBookCards(book, cards, reason)) RunTimeError(kDosReadError, "read " + reason);
  const std::string upper = UpperSearchText(std::string(utf8));
  std::vector<CardProperty> properties;
  const int64_t matches = WriteMatches(book, out, [&](const ContactRecord& r) {
    const CardEntry* entry =
        ShortLength(r.RecordNo) > 0 ? FindCardEntry(cards, PackedRecordNumber(r.RecordNo)) : nullptr;
    // A record without a number, or with no card kept under it, never matches here, even when its
    // own fields hold the text.
    return entry != nullptr && CardHolds(CardText(cards, *entry), upper, all, properties);
  });
  // The cards stay open until the scan is over, since the test reads their text for each record.
  CloseBookCards(cards);
  return matches;
}

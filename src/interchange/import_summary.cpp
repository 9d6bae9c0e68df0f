/*
 * Turns the counts of a finished import into one line of text for the user. ImportSummaryLine
 * starts with the contacts brought in and appends clauses in a fixed order, leaving out those
 * whose count is zero. Where cards are kept, what did not fit the record is told as contacts that
 * keep it on their card; otherwise the same tally is told as fields, characters and properties
 * cut, replaced or ignored. Nothing here changes the tally.
 */
#include <utility>

#include "interchange/import_book.h"
#include "text/text_helpers.h"
#include "text/text_helpers.h"
#include "platform/run_time_error.h"

namespace {

// What a property no field takes is, said of a contact that keeps it on its card.
std::string KeptThing(const std::string& property) {
  static constexpr std::pair<const char*, const char*> kThings[] = {
      {"EMAIL", "an e-mail address"}, {"ADR", "a second address"}, {"TEL", "another phone"},
      {"URL", "a web page"},          {"NICKNAME", "a nickname"},  {"PHOTO", "a photo"},
      {"CATEGORIES", "groups"},       {"TITLE", "a title"},        {"ROLE", "a role"},
      {"IMPP", "a chat address"},     {"AGENT", "a card inside it"},
      {"N prefix or suffix", "a name's prefix or suffix"}, {"GENDER", "a gender"},
  };
  // The match is exact, case included.
  for (const auto& [name, thing] : kThings)
    if (property == name) return thing;
  return PrintableText(property, kShownNameMost);
}

// "1 contact keeps an e-mail address, 3 contacts keep a second address on the card only".
std::string KeptOnTheCards(const ImportTally& t) {
  std::string kept;
  // Adds one clause to the list, with a comma only when another stands before it; a count of zero
  // adds nothing.
  auto keep = [&](int64_t contacts, const std::string& thing) {
    if (contacts <= 0) return;
    kept += (kept.empty() ? "" : ", ") + Counted(contacts, "contact keeps ", "contacts keep ") + thing;
  };
  keep(t.letter_contacts.contacts, "letters outside code page 437");
  keep(t.cut_field_contacts.contacts, "a text longer than its field");
  keep(t.long_region_contacts.contacts, "a region with no two-letter code");
  // A UID of another program pairs the card with nothing here, and the book gives its own.
  for (size_t i = 0; i < t.ignored.size(); ++i)
    if (t.ignored[i].first != "UID") keep(t.ignored_contacts[i].contacts, KeptThing(t.ignored[i].first));
  // The closing words are said once for the whole list. An empty list stays empty, by which the
  // caller knows to add no comma.
  return kept.empty() ? kept : kept + " on the card only";
}

// Each clause brings its own leading comma, so the result can be appended as it is, even when
// empty. Two cut fields and one near letter give ", 2 fields cut to their length, 1 character as
// the nearest of code page 437".
std::string Lost(const ImportTally& t) {
  std::string line;
  if (t.cut_fields > 0)
    line += ", " + Counted(t.cut_fields, "field cut to its length", "fields cut to their length");
  if (t.long_regions > 0)
    line += ", " + Counted(t.long_regions, "region", "regions") + " with no two-letter code left out of State";
  if (t.near_letters > 0)
    line += ", " + Counted(t.near_letters, "character", "characters") + " as the nearest of code page 437";
  if (t.replaced > 0)
    line += ", " + Counted(t.replaced, "character", "characters") + " without a code page 437 form as \"?\"";
  return line;
}

std::string Ignored(const ImportTally& t) {
  std::string line;
  if (!t.ignored.empty()) {
    int64_t total = 0;
    std::string names;
    // EMAIL 3 and ADR 2 give a total of 5 and the names "EMAIL 3, ADR 2". UID is counted here too,
    // unlike in KeptOnTheCards.
    for (const auto& [property, count] : t.ignored) {
      total += count;
      names += (names.empty() ? "" : ", ") + PrintableText(property, kShownNameMost) + " " + std::to_string(count);
    }
    line += ", " + Counted(total, "property", "properties") + " with no field ignored (" + names + ")";
  }
  if (!t.ignored_columns.empty()) {
    std::string names;
    for (const std::string& column : t.ignored_columns)
      names += (names.empty() ? "" : ", ") + PrintableText(column, kShownNameMost);
    line += ", columns with no field ignored: " + names;
  }
  return line;
}

}  // namespace

std::string ImportSummaryLine(const ImportSummary& summary, const std::string& book) {
  const ImportTally& t = summary.tally;
  // Contacts already in the book are not in this sum: 5 added, 2 replaced, 1 unchanged and 4
  // present read as 8 imported, with the 4 told apart.
  std::string line = "imported " + Counted(summary.imported + summary.replaced + summary.unchanged, "contact", "contacts") +
                     " into " + book;
  if (summary.replaced + summary.unchanged > 0)
    line += " (" + std::to_string(summary.imported) + " added, " + std::to_string(summary.replaced) + " replaced, " +
            std::to_string(summary.unchanged) + " unchanged)";
  if (summary.present > 0) line += ", " + std::to_string(summary.present) + " already in the book";
  if (summary.keeps_cards) {
    if (const std::string kept = KeptOnTheCards(t); !kept.empty()) line += ", " + kept;
  } else {
    line += Lost(t);
  }
  if (t.skipped_empty > 0) line += ", " + Counted(t.skipped_empty, "empty contact", "empty contacts") + " left out";
  if (!summary.keeps_cards) line += Ignored(t);
  return line;
}

/*
 * Pairs records with typed texts in a table, upper-cases each text with UpperSearchText and hands
 * it to MatchesSearchText, expecting a match when one searched field holds the text in either case
 * of A to Z.
 */
#include "db/search_rule.h"

#include "db/contact_fixture.h"

namespace {

TEST_F(QvlTest, SearchRuleLooksAtNamesCompanyAndCountryOnly) {
  struct Case {
    const char* text;
    ContactRecord record;
    bool matches;
  };
  ContactRecord usa = Contact("00004", "Doe", "Jane");
  SetShortText(usa.Country, "USA");
  // Carries the text in its city, a note and a phone but in no searched field, so its row fails if
  // the search widens.
  ContactRecord city = Contact("00005", "Doe", "Jim");
  SetShortText(city.City, "Smithville");
  SetShortText(city.Note1, "smith");
  SetShortText(city.Phone1, "smith");
  const Case cases[] = {
      {"smi", Contact("00001", "Smith", "Al"), true},
      {"smi", Contact("00002", "Doe", "Al", "Blacksmith Inc"), true},
      {"smi", Contact("00003", "Doe", "SMITHERS"), true},
      {"smi", Contact("00006", "Smyth", "Al"), false},
      {"usa", usa, true},
      {"smi", city, false},
      {"\x82", Contact("00007", "\x90t\x90", "Al"), false},  // é does not find É
      {"\x82T\x82", Contact("00008", "\x82t\x82", "Al"), true},
      {"doe, jane", usa, false},  // one field at a time
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesSearchText(c.record, UpperSearchText(c.text)), c.matches)
        << c.text << " in " << ShortText(c.record.RecordNo);
}

}  // namespace

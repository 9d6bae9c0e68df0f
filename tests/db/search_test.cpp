#include "db/search.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "db/book_state.h"
#include "db/contact_fixture.h"
#include "db/search_rule.h"
#include "platform/headless_presenter.h"

namespace {

class SearchTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    UseBook("qvl.db");
  }
};

// The list file's lines, as their record numbers.
std::vector<std::string> ListedNumbers() {
  const std::string bytes = ReadFile(kListFileName);
  std::vector<std::string> numbers;
  for (size_t at = 0; at + kListRecordSize <= bytes.size(); at += kListRecordSize) {
    ListRecord line;
    std::copy(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kListRecordSize),
              line.begin());
    numbers.push_back(ListLineRecordNumber(ListRecordText(line)));
  }
  return numbers;
}

TEST_F(SearchTest, ProgressIsShownAtMostTenTimes) {
  struct Case {
    int64_t count;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {1, {100}},
      {3, {33, 67, 100}},
      {7, {14, 29, 43, 57, 71, 86, 100}},
      {1000, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {100000, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {19, {11, 21, 32, 42, 53, 63, 74, 84, 95}},  // 100 is not 10 above 95
  };
  for (const Case& c : cases) {
    uint8_t last = 0;
    std::vector<int> shown;
    for (int64_t i = 1; i <= c.count; ++i)
      if (int p = SearchProgress(i, c.count, last); p >= 0) shown.push_back(p);
    EXPECT_EQ(shown, c.shown) << c.count << " records";
  }
}

// Fields and texts from a few characters, so that pieces half match often: a record matches
// when one of its four fields, upper-cased, holds the text.
TEST_F(SearchTest, MatchesAreTheFieldsThatHoldTheText) {
  std::mt19937 random(7);
  const std::string letters = "aAbB\x82\x90";
  const auto text = [&](size_t most) {
    std::string t(random() % (most + 1), ' ');
    for (char& c : t) c = letters[random() % letters.size()];
    return t;
  };
  for (int n = 0; n < 20000; ++n) {
    ContactRecord r = ClearedRecord();
    SetShortText(r.First, text(8)), SetShortText(r.Last, text(8));
    SetShortText(r.Company, text(8)), SetShortText(r.Country, text(8));
    SetShortText(r.City, text(8));  // not searched
    const std::string upper = UpperSearchText(text(4));
    bool holds = false;
    for (const std::string& field : {ShortText(r.First), ShortText(r.Last), ShortText(r.Company),
                                     ShortText(r.Country)})
      holds = holds || UpperSearchText(field).find(upper) != std::string::npos;
    ASSERT_EQ(MatchesSearchText(r, upper), holds)
        << "\"" << upper << "\" in " << ShortText(r.First) << "/" << ShortText(r.Last) << "/"
        << ShortText(r.Company) << "/" << ShortText(r.Country);
  }
}

// The scan asks SearchProgress only from the record SearchProgressDue names, so that record
// must be exactly the next one shown: earlier would only cost time, later would lose a step.
TEST_F(SearchTest, ProgressIsDueExactlyWhereItIsShown) {
  std::vector<int64_t> counts = {999, 1000, 1001, 99999, 100000, 100001};
  for (int64_t count = 1; count <= 300; ++count) counts.push_back(count);
  for (int64_t count : counts) {
    uint8_t last = 0;
    int64_t due = SearchProgressDue(count, last);
    std::vector<int64_t> wrong;
    for (int64_t i = 1; i <= count; ++i)
      if ((SearchProgress(i, count, last) >= 0) != (i == due)) wrong.push_back(i);
      else if (i == due) due = SearchProgressDue(count, last);
    EXPECT_TRUE(wrong.empty()) << count << " records, first wrong at " << wrong.front();
    EXPECT_GT(due, count) << count << " records: nothing is left to show";
  }
}

TEST_F(SearchTest, FirstLastCompanyAndCountryOnlyInEitherCaseOfAToZ) {
  std::vector<ContactRecord> book = {
      Contact("00001", "Smith", "Al"),
      Contact("00002", "Jones", "Bo", "Blacksmith Inc"),
      Contact("00003", "Roe", "SMITHERS"),
      Contact("00004", "Smyth", "Cy"),
      Contact("00005", "Smithson", "Smitty"),  // two fields, one line
      Contact("00006", "Doe", "Di"),
      Contact("00007", "Caf\x82", "Ed"),  // é
      Contact("00008", "CAF\x90", "Fi"),  // É
      Contact("00009", "Poe", "Gu"),
  };
  SetShortText(book[5].Country, "USA");
  SetShortText(book[8].Country, "usa");
  // Fields the search never looks at.
  SetShortText(book[3].City, "Smithville");
  SetShortText(book[3].Address1, "1 Smith St");
  SetShortText(book[3].Note2, "smith");
  SetShortText(book[3].Phone1, "smi");
  // Text past a field's length is no part of it.
  SetShortText(book[5].Company, "Smithco");
  SetShortText(book[5].Company, "Sm");
  WriteFile("qvl.db", BookBytes(book));
  struct Case {
    std::string text;
    std::vector<std::string> numbers;
  };
  const Case cases[] = {
      {"smi", {"00001", "00002", "00003", "00005"}},
      {"SMI", {"00001", "00002", "00003", "00005"}},
      {"usa", {"00006", "00009"}},
      {"caf\x82", {"00007"}},
      {"CAF\x82", {"00007"}},
      {"caf\x90", {"00008"}},
      {"xyz", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchRecords(kListFileName, c.text), static_cast<int32_t>(c.numbers.size()))
        << c.text;
    EXPECT_EQ(ListedNumbers(), c.numbers) << c.text;
  }
}

TEST_F(SearchTest, ListLinesFollowTheCurrentBook) {
  WriteFile("qvl.db", BookBytes({Contact("00001", "Lee", "Ann", "Acme")}));
  CurrentBookTitle = kBusinessTitle;
  ASSERT_EQ(SearchRecords(kListFileName, "acme"), 1);
  EXPECT_EQ(ReadFile(kListFileName).substr(1, 15), "[Acme] Ann Lee ");
  CurrentBookTitle = kPersonalTitle;
  ASSERT_EQ(SearchRecords(kListFileName, "acme"), 1);
  EXPECT_EQ(ReadFile(kListFileName).substr(1, 10), "Lee, Ann  ");
  EXPECT_EQ(ReadFile(kListFileName).size(), 81u);
}

TEST_F(SearchTest, EmptyOrMissingBookFindsNothingAndSaysNothing) {
  for (bool present : {true, false}) {
    if (present) WriteFile("qvl.db", "");
    else std::remove("qvl.db");
    WriteFile(kListFileName, std::string(81 * 3, 'x'));
    const std::string help = ScreenTextAt(1, 25, 80);
    EXPECT_EQ(SearchRecords(kListFileName, "a"), 0);
    EXPECT_TRUE(FileThere(kListFileName));
    EXPECT_EQ(ReadFile(kListFileName), "");
    EXPECT_EQ(ScreenTextAt(1, 25, 80), help);
    EXPECT_FALSE(FileThere("qvl.db") && !present);
  }
}

TEST_F(SearchTest, DamagedBooksAreReadAsWholeRecordsWithinCapacity) {
  std::vector<ContactRecord> book = {Contact("00001", "Lee", "Ann"), Contact("00002", "Moss", "Al")};
  book[0].Last.bytes[0] = 255;  // reads as its 40 characters, not into Company
  SetShortText(book[0].Company, "Hidden");
  book[1].First.bytes[1] = 27;  // an escape byte in a name is a character like any
  WriteFile("qvl.db", BookBytes(book) + RecordBytes(Contact("00003", "Lee", "Ann")).substr(0, 600));
  EXPECT_EQ(SearchRecords(kListFileName, "lee"), 1);
  EXPECT_EQ(ListedNumbers(), std::vector<std::string>{"00001"});
  EXPECT_EQ(SearchRecords(kListFileName, "\x1bl"), 1);
  // Last's last byte, then Company's length and first letter: found only past the capacity.
  EXPECT_EQ(SearchRecords(kListFileName, "~\x06H"), 0);
  EXPECT_EQ(ScreenTextAt(1, 25, 30), " Searching... (100% complete) ");
}

// The command with one key given at each wait; whether each wait showed the list or the
// entry screen is kept.
struct Waits {
  std::vector<std::string> seen;
};
Waits RunSearch(HeadlessPresenter* screen, const std::vector<std::string>& keys) {
  Waits w;
  size_t next = 0;
  screen->on_idle = [&] {
    const std::string title = ScreenTextAt(1, 1, 80);
    w.seen.push_back(ScreenTextAt(36, 3, 8) == " Select " ? "list"
                     : title.find("Search for Records") != std::string::npos ? "search"
                                                                              : "other");
    if (next < keys.size()) screen->QueueKeys(keys[next++]);
  };
  SearchCommand();
  return w;
}

TEST_F(SearchTest, OneMatchOpensAtOnceAndManyAreListed) {
  const std::string book = BookBytes({Contact("00001", "Adams", "Al"), Contact("00002", "Lee", "Ann", "Blacksmith Inc"),
                                      Contact("00003", "Smith", "Bo")});
  WriteFile("qvl.db", book);
  // One match: the entry screen follows the question; saved unchanged, the book is the same.
  Waits one = RunSearch(screen, {"adams\r", "\n", "\r"});
  EXPECT_EQ(one.seen.front(), "search");
  EXPECT_EQ(std::count(one.seen.begin(), one.seen.end(), "list"), 0);
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_FALSE(FileThere(kListFileName));
  // Two matches: the list; Esc there writes nothing and erases the list.
  Waits two = RunSearch(screen, {"smi\r", "\x1b"});
  EXPECT_EQ(std::count(two.seen.begin(), two.seen.end(), "list"), 1);
  EXPECT_EQ(ReadFile("qvl.db"), book);
  EXPECT_FALSE(FileThere(kListFileName));
  // No match: back at once, and the empty list stays until the next list.
  RunSearch(screen, {"zzz\r"});
  EXPECT_TRUE(FileThere(kListFileName));
  EXPECT_EQ(ReadFile(kListFileName), "");
  // Nothing typed: nothing searched.
  std::remove(kListFileName);
  RunSearch(screen, {"\r"});
  EXPECT_FALSE(FileThere(kListFileName));
}

}  // namespace

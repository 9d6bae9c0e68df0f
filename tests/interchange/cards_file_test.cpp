#include "interchange/cards_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <map>
#include <string>

#include "db/book_fingerprint.h"
#include "db/own_files.h"
#include "db/record_numbers.h"
#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

uint64_t No(const char* number) { return PackedRecordNumber(number); }

// Every card the cards file gives the book as it is, by number.
std::map<std::string, std::string> Cards(const std::string& book = "qvl.db") {
  BookCards cards;
  std::string reason, text;
  EXPECT_TRUE(OpenBookCards(book, cards, reason)) << reason;
  std::map<std::string, std::string> out;
  for (const CardEntry& e : cards.entries) {
    ReadCardText(cards, e, text);
    std::string number;
    for (int i = 4; i >= 0; --i)
      if (const char c = static_cast<char>(e.record_no >> (8 * i) & 0xFF)) number += c;
    out[number] = text;
  }
  CloseBookCards(cards);
  return out;
}

bool FitsBook(const std::string& book = "qvl.db") {
  BookCards cards;
  std::string reason;
  EXPECT_TRUE(OpenBookCards(book, cards, reason)) << reason;
  const bool fits = CardsFitBook(cards);
  CloseBookCards(cards);
  return fits;
}

uint64_t Fingerprint(const std::string& bytes) {
  BookFingerprint f;
  AddToFingerprint(f, bytes.data(), bytes.size());
  return FingerprintValue(f);
}

// A change of the cards as the write path makes it: the new book's work file written, the
// cards put in place, then the book renamed; with rename_book false the change stops between.
struct Change {
  std::map<std::string, std::string> set;  // number: the card written anew
  std::vector<std::string> drop;
};
void Apply(const std::string& old_book, const std::string& new_book, const Change& c, bool rename_book = true) {
  CardsChange change;
  BeginCardsChange("qvl.db", change);
  for (const std::string& n : c.drop) DropCard(change, No(n.c_str()));
  for (const auto& [n, text] : c.set) {
    const size_t at = AddChangedCard(change, text, 7);
    change.changes[at].record_no = No(n.c_str());  // numbered later, as an import numbers them
  }
  WriteFile("qvl.$$$", new_book);
  FinishCardsChange(change, Fingerprint(old_book), static_cast<int64_t>(old_book.size()), Fingerprint(new_book),
                    static_cast<int64_t>(new_book.size()));
  if (rename_book) std::rename("qvl.$$$", "qvl.db");
}

const std::string kBook1(670, '1'), kBook2(1340, '2'), kBook3(1340, '3');

// A card's text comes back byte for byte, whatever its bytes; a number written twice keeps
// the later card, and a change that keeps no card where none are kept leaves no file.
TEST_F(QvlTest, CardsComeBackByteForByte) {
  Apply("", kBook1, {{}, {"00001"}});
  EXPECT_FALSE(FileThere("qvl.crd"));
  EXPECT_FALSE(FileThere("qvl.crd$"));
  const std::string odd("BEGIN:VCARD\r\nNOTE:\0\xFF\r\n\n\rEND:VCARD", 33);
  CardsChange change;
  BeginCardsChange("qvl.db", change);
  AddChangedCard(change, "first", 1, No("00002"));
  AddChangedCard(change, odd, 2, No("00001"));
  AddChangedCard(change, "second", 3, No("00002"));
  FinishCardsChange(change, Fingerprint(""), 0, Fingerprint(kBook1), 670);
  WriteFile("qvl.db", kBook1);
  EXPECT_EQ(Cards(), (std::map<std::string, std::string>{{"00001", odd}, {"00002", "second"}}));
  EXPECT_TRUE(FitsBook());
  EXPECT_FALSE(FileThere("qvl.crd$"));
}

// The book and its cards are old or new together: the cards renamed in before the book, the
// old book still finds its own; an undo that puts the old book back finds them again; a book
// changed by hand takes the newer cards.
TEST_F(QvlTest, TheBookFindsItsOwnCardsInEveryStateOfAChange) {
  WriteFile("qvl.db", kBook1);
  Apply("", kBook1, {{{"00001", "A"}, {"00002", "B"}}, {}});
  const std::map<std::string, std::string> before = {{"00001", "A"}, {"00002", "B"}};
  const std::map<std::string, std::string> after = {{"00002", "B2"}, {"00003", "C"}};
  const Change change = {{{"00002", "B2"}, {"00003", "C"}}, {"00001", "00004"}};

  Apply(kBook1, kBook2, change, false);  // stopped before the book's rename
  EXPECT_EQ(Cards(), before);
  EXPECT_TRUE(FitsBook());
  std::rename("qvl.$$$", "qvl.db");
  EXPECT_EQ(Cards(), after);
  WriteFile("qvl.db", kBook1);  // the backup put back
  EXPECT_EQ(Cards(), before);
  WriteFile("qvl.db", kBook2);  // and again
  EXPECT_EQ(Cards(), after);
  WriteFile("qvl.db", kBook3);  // by hand
  EXPECT_EQ(Cards(), after);
  EXPECT_FALSE(FitsBook());

  // The next change starts from the cards of the book it replaces: the undone book's.
  WriteFile("qvl.db", kBook1);
  Apply(kBook1, kBook3, {{{"00005", "E"}}, {}});
  EXPECT_EQ(Cards(), (std::map<std::string, std::string>{{"00001", "A"}, {"00002", "B"}, {"00005", "E"}}));
  WriteFile("qvl.db", kBook1);
  EXPECT_EQ(Cards(), before);
}

// A change of the cards alone (a sync that brings an e-mail and no field) keeps the cards of the
// book before, which an undo puts back, however many such changes follow.
TEST_F(QvlTest, ACardsOnlyChangeKeepsTheCardsOfTheBookBefore) {
  using Map = std::map<std::string, std::string>;
  Apply("", kBook1, {{{"00001", "A"}, {"00002", "B"}}, {}});
  Apply(kBook1, kBook2, {{{"00003", "C"}}, {"00001"}});
  Apply(kBook2, kBook2, {{{"00002", "B2"}, {"00004", "D"}}, {"00003"}});
  Apply(kBook2, kBook2, {{{"00005", "E"}}, {}});
  EXPECT_EQ(Cards(), (Map{{"00002", "B2"}, {"00004", "D"}, {"00005", "E"}}));
  WriteFile("qvl.db", kBook1);  // the undo
  EXPECT_EQ(Cards(), (Map{{"00001", "A"}, {"00002", "B"}}));
  EXPECT_TRUE(FitsBook());
  WriteFile("qvl.db", kBook2);  // the redo
  EXPECT_EQ(Cards(), (Map{{"00002", "B2"}, {"00004", "D"}, {"00005", "E"}}));
}

// A damaged cards file is said to be so, and no change replaces it with one that lacks its
// cards; a change given up leaves the file as it was.
TEST_F(QvlTest, ADamagedCardsFileIsToldAndKept) {
  WriteFile("qvl.db", kBook1);
  Apply("", kBook1, {{{"00001", "A"}}, {}});
  const std::string good = ReadFile("qvl.crd");
  CardsChange given_up;
  BeginCardsChange("qvl.db", given_up);
  AddChangedCard(given_up, "B", 0, No("00002"));
  AbandonCardsChange(given_up);
  EXPECT_EQ(ReadFile("qvl.crd"), good);
  EXPECT_FALSE(FileThere("qvl.crd$"));

  for (const std::string& damaged : {good.substr(0, good.size() - 1), good.substr(0, 10), std::string("x") + good,
                                     good.substr(0, good.size() - 8) + std::string(8, '\xFF')}) {
    WriteFile("qvl.crd", damaged);
    BookCards cards;
    std::string reason;
    EXPECT_FALSE(OpenBookCards("qvl.db", cards, reason));
    EXPECT_EQ(reason.rfind("qvl.crd: ", 0), 0u) << reason;
    const ChildResult r = RunInChild([] { Apply(kBook1, kBook2, {{{"00002", "B"}}, {}}); });
    EXPECT_EQ(r.exit_code, 100) << r.err;
    EXPECT_EQ(ReadFile("qvl.crd"), damaged);
    EXPECT_FALSE(FileThere("qvl.crd$"));
  }
}

// A change that fails at any file operation leaves the old cards file whole and no work file.
TEST_F(QvlTest, AFailingCardsChangeLeavesTheOldCards) {
  WriteFile("qvl.db", kBook1);
  Apply("", kBook1, {{{"00001", "A"}, {"00002", "B"}}, {}});
  const std::string old = ReadFile("qvl.crd");
  for (int nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    const ChildResult r = RunInChild([nth] {
      ClearFileFaults();
      InjectFileFault(nth, EIO);
      Apply(kBook1, kBook2, {{{"00003", "C"}}, {"00001"}}, false);
      std::exit(FileOperationCount() < nth ? 0 : 4);
    });
    EXPECT_FALSE(FileThere("qvl.crd$"));
    if (r.exit_code == 0) {
      EXPECT_GT(nth, 10);  // every operation of the change was tried
      break;
    }
    // The rename done, the folder's flush failing: the new cards are in place.
    const std::string now = ReadFile("qvl.crd");
    if (now != old) {
      EXPECT_EQ(Cards(), (std::map<std::string, std::string>{{"00001", "A"}, {"00002", "B"}}));
      WriteFile("qvl.crd", old);
    }
    ASSERT_NE(r.exit_code, 4) << r.err;
  }
}

// Each card keeps the plan of its book fields beside it, among the texts where a reader that
// knows no plans passes over them; a file without them (from such a reader) is read as it
// was, and its next change gives its cards their plans.
TEST_F(QvlTest, CardsKeepTheirPlansAndAFileWithoutThemIsRead) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-1\r\nN:Lee;Ann\r\nEND:VCARD\r\n";
  const auto plans = [](bool planned) {
    BookCards cards;
    std::string reason, text;
    EXPECT_TRUE(OpenBookCards("qvl.db", cards, reason)) << reason;
    EXPECT_EQ(cards.planned, planned);
    std::vector<uint32_t> flags;
    for (const CardEntry& e : cards.entries) {
      ReadCardText(cards, e, text);
      const BookFieldsPlan want = planned ? PlanOfBookFields(text) : BookFieldsPlan();
      EXPECT_EQ(std::tie(e.plan.uid_begin, e.plan.uid_end, e.plan.book_at, e.plan.tail_at, e.plan.flags),
                std::tie(want.uid_begin, want.uid_end, want.book_at, want.tail_at, want.flags));
      flags.push_back(e.plan.flags);
    }
    CloseBookCards(cards);
    return flags;
  };
  WriteFile("qvl.db", kBook1);
  Apply("", kBook1, {{{"00001", card}, {"00002", "no card to plan"}}, {}});
  const std::vector<uint32_t> flags = plans(true);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_NE(flags[0], 0u);
  EXPECT_EQ(flags[1], 0u);

  // The same file as a reader that knows no plans writes it: no plans, the entries just after
  // the texts.
  std::string bytes = ReadFile("qvl.crd");
  const size_t trailer = bytes.size() - 64;
  uint64_t entries_at = 0;
  std::memcpy(&entries_at, bytes.data() + trailer + 40, 8);
  const uint64_t plans_at = entries_at - 16 - 2 * 20;
  ASSERT_EQ(bytes.substr(static_cast<size_t>(entries_at) - 16, 8), "QVLPLAN1");
  bytes.erase(static_cast<size_t>(plans_at), static_cast<size_t>(entries_at - plans_at));
  std::memcpy(bytes.data() + bytes.size() - 64 + 40, &plans_at, 8);
  WriteFile("qvl.crd", bytes);
  const std::map<std::string, std::string> both = {{"00001", card}, {"00002", "no card to plan"}};
  EXPECT_EQ(Cards(), both);
  plans(false);
  Apply(kBook1, kBook2, {{{"00003", "C"}}, {}});
  EXPECT_EQ(plans(true).size(), 3u);
}

}  // namespace

#include "db/book_fingerprint.h"

#include <string>

#include "support/qvl_test.h"

namespace {

uint64_t Whole(const std::string& bytes) {
  BookFingerprint f;
  AddToFingerprint(f, bytes.data(), bytes.size());
  return FingerprintValue(f);
}

// The published values of the hash, short texts and one of a stripe and a tail.
TEST(BookFingerprintTest, GivesTheHashsPublishedValues) {
  EXPECT_EQ(Whole(""), 0xEF46DB3751D8E999u);
  EXPECT_EQ(Whole("a"), 0xD24EC4F1A98C6E5Bu);
  EXPECT_EQ(Whole("abc"), 0x44BC2CF5AD770999u);
  EXPECT_EQ(Whole("Nobody inspects the spammish repetition"), 0xFBCEA83C8A378BF1u);
}

// The same bytes handed in any pieces give one fingerprint, and one byte changed anywhere
// changes it: a book written record by record and read block by block must agree.
TEST_F(QvlTest, TheSameBytesInAnyPiecesGiveOneFingerprint) {
  std::string book;
  for (int i = 0; i < 3 * 670 + 17; ++i) book += static_cast<char>(i * 31 + 7);
  const uint64_t whole = Whole(book);
  for (const size_t piece : {size_t{1}, size_t{5}, size_t{31}, size_t{32}, size_t{33}, size_t{670}}) {
    BookFingerprint f;
    for (size_t at = 0; at < book.size(); at += piece)
      AddToFingerprint(f, book.data() + at, std::min(piece, book.size() - at));
    EXPECT_EQ(FingerprintValue(f), whole) << piece;
  }
  for (const size_t at : {size_t{0}, size_t{31}, size_t{32}, book.size() - 1}) {
    std::string changed = book;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(Whole(changed), whole) << at;
  }
  EXPECT_NE(Whole(book + '\0'), whole);  // the length counts: a zero byte more is another book
  WriteFile("qvl.db", book);
  EXPECT_EQ(FingerprintOfBook("qvl.db"), whole);
  EXPECT_EQ(FingerprintOfBook("missing.db"), Whole(""));
}

}  // namespace

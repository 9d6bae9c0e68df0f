#include "interchange/line_input.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "interchange/interchange_fixture.h"
#include "interchange/vcard_reader.h"
#include "support/qvl_test.h"

namespace {

constexpr size_t kBlock = 64 * 1024;  // what a file is read in

// The lines, each with the line end it had when with_ends says so.
std::vector<std::string> LinesOf(LineInput& in, bool with_ends = false) {
  std::vector<std::string> lines;
  std::string_view line;
  while (ReadInputLine(in, line)) lines.push_back(std::string(line) + std::string(with_ends ? in.line_end : ""));
  return lines;
}

// A file is read a block at a time; the text in one piece is what its lines must come to.
std::vector<std::string> FileLines(const std::string& text, bool with_ends = false) {
  WriteFile("in.txt", text);
  DosFile f;
  std::string reason;
  EXPECT_TRUE(FileTryOpenInput(f, "in.txt", reason)) << reason;
  LineInput in = LinesOfFile(f);
  std::vector<std::string> lines = LinesOf(in, with_ends);
  FileTryClose(f);
  return lines;
}

TEST_F(QvlTest, LinesAcrossTheEndsOfBlocksComeOutAsInOnePiece) {
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases;
  // The line end at every place near the first block's end: a CR LF split by it, a CR or LF
  // as its last byte or the next block's first.
  for (size_t at = kBlock - 3; at <= kBlock + 1; ++at)
    for (const char* end : {"\r\n", "\n", "\r"})
      cases.push_back({"a line end at the block's end", std::string(at, 'a') + end + "next" + end + "last"});
  cases.push_back({"a line over several blocks", "first\r\n" + std::string(3 * kBlock + 17, 'b') + "\r\nlast\r\n"});
  cases.push_back({"a byte order mark, then blank lines over a block",
                   "\xEF\xBB\xBF" "one\r\n" + std::string(kBlock, '\n') + "two"});
  for (const Case& c : cases) {
    LineInput whole = LinesOfText(c.text);
    const std::vector<std::string> lines = LinesOf(whole, true);
    EXPECT_EQ(FileLines(c.text, true), lines) << c.what << ", " << c.text.size() << " bytes";
    // Each line with the end it had gives the text back, byte for byte (but the byte order mark).
    std::string again;
    for (const std::string& line : lines) again += line;
    EXPECT_EQ(again, c.text.substr(c.text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0)) << c.what;
  }
}

TEST_F(QvlTest, ALineLongerThanTheLimitKeepsItsStartAndTheNextLineItsOwn) {
  const std::string text = std::string(kMaxInputLine + kBlock + 5, 'c') + "\r\nnext\r\n";
  for (const std::vector<std::string>& lines : {FileLines(text), [&] {
         LineInput in = LinesOfText(text);
         return LinesOf(in);
       }()}) {
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kMaxInputLine, 'c'));
    EXPECT_EQ(lines[1], "next");
  }
}

// The vCard reader looks at the first byte of the next line for a fold: read from a new block,
// it must leave the line before it as it was.
TEST_F(QvlTest, VCardFoldsAcrossTheEndOfABlockAreUndone) {
  for (size_t pad = kBlock - 110; pad <= kBlock - 30; ++pad) {
    const std::string head = "BEGIN:VCARD\r\nVERSION:3.0\r\nX-PAD:" + std::string(pad, 'p') + "\r\n";
    // A second card fills the next block, so that a block read over the first would show.
    const std::string text = head + "N:Lee;Ann\r\nNOTE:first\r\n  second\r\nORG;ENCODING=QUOTED-PRINTABLE:A=\r\nB\r\nEND:VCARD\r\n" +
                             "BEGIN:VCARD\r\nX-PAD:" + std::string(kBlock, 'q') + "\r\nEND:VCARD\r\n";
    WriteFile("in.vcf", text);
    DosFile f;
    std::string reason;
    ASSERT_TRUE(FileTryOpenInput(f, "in.vcf", reason)) << reason;
    LineInput in = LinesOfFile(f);
    std::vector<ContactRecord> records;
    ImportTally tally;
    ReadError error;
    ASSERT_TRUE(ReadVCards(in, records, tally, error)) << pad << ": " << error.line << " " << error.reason;
    FileTryClose(f);
    ASSERT_EQ(records.size(), 1u);  // the second card holds no field
    EXPECT_EQ(FilledFields(records[0]), (Fields{{"Last", "Lee"}, {"First", "Ann"}, {"Note1", "first second"}, {"Company", "AB"}}))
        << pad;
  }
}

// A pipe gives what was written, however little: a CR LF's LF may come as a read of its own,
// and the peek for a fold then reads the block after it. Each message of a packet socket is
// one read.
// A peeked first line comes out again as line 1, and every line after it as without the peek:
// one that ends past the first block, a byte order mark, a fold that the line after it starts.
TEST_F(QvlTest, APeekedFirstLineIsReadAgainAsLineOne) {
  const std::string cases[] = {
      "Last,First\r\nDoe,Jane\r\n",
      std::string(kBlock + 9, 'h') + "\r\nnext",
      "\xEF\xBB\xBF" "BEGIN:VCARD\r\n folded on\r\nEND:VCARD\r\n",
      "\r\nafter a blank line\r\n",
  };
  for (const std::string& text : cases) {
    WriteFile("in.txt", text);
    DosFile f;
    std::string reason;
    ASSERT_TRUE(FileTryOpenInput(f, "in.txt", reason)) << reason;
    LineInput in = LinesOfFile(f);
    std::string_view first;
    ASSERT_TRUE(PeekFirstLine(in, first));
    const std::string peeked(first);
    EXPECT_EQ(PeekInputByte(in), peeked.empty() ? '\n' : static_cast<uint8_t>(peeked[0]));
    std::string_view line;
    ASSERT_TRUE(ReadInputLine(in, line));
    EXPECT_EQ(line, peeked);
    EXPECT_EQ(in.line_number, 1);
    std::vector<std::string> lines = LinesOf(in);
    lines.insert(lines.begin(), peeked);
    EXPECT_EQ(lines, FileLines(text)) << text.substr(0, 20);
    FileTryClose(f);
  }
  LineInput empty = LinesOfText("");
  std::string_view none;
  EXPECT_FALSE(PeekFirstLine(empty, none));
}

TEST_F(QvlTest, AVCardLineSurvivesItsLineFeedArrivingAlone) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  for (const std::string& piece : std::vector<std::string>{"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann\r", "\n",
                                  "NOTE:" + std::string(50, 'z') + "\r\nEND:VCARD\r\n"})
    ASSERT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
  close(fds[1]);
  const int saved_stdin = dup(STDIN_FILENO);
  dup2(fds[0], STDIN_FILENO);
  close(fds[0]);
  DosFile f;
  FileAttachStandardInput(f, "(standard input)");
  LineInput in = LinesOfFile(f);
  std::vector<ContactRecord> records;
  ImportTally tally;
  ReadError error;
  const bool read = ReadVCards(in, records, tally, error);
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  ASSERT_TRUE(read) << error.line << " " << error.reason;
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(FilledFields(records[0]),
            (Fields{{"Last", "Lee"}, {"First", "Ann"}, {"Note1", std::string(50, 'z')}}));
}

}  // namespace

namespace {

// UTF-16 with its byte order mark, as Windows programs save text, in both byte orders and
// across the first block's end: the lines come out as UTF-8.
TEST_F(QvlTest, AUtf16InputIsReadAsUtf8) {
  const std::u16string text = u"Last,First\r\nM\u00fcller,J\u00fcrgen\r\n\U0001F600,\xD800x\r\n" +
                              std::u16string(kBlock, u'a');
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
      const char a = static_cast<char>(unit & 0xFF), b = static_cast<char>(unit >> 8);
      bytes += little ? a : b;
      bytes += little ? b : a;
    }
    const std::vector<std::string> lines = FileLines(bytes);
    ASSERT_EQ(lines.size(), 4u) << little;
    EXPECT_EQ(lines[0], "Last,First");
    EXPECT_EQ(lines[1], "M\xC3\xBCller,J\xC3\xBCrgen");
    EXPECT_EQ(lines[2], "\xF0\x9F\x98\x80,\xEF\xBF\xBDx");  // a lone surrogate is U+FFFD
    EXPECT_EQ(lines[3], std::string(kBlock, 'a'));
  }
}

}  // namespace

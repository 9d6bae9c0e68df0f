#include "interchange/vcard_property.h"

#include <gtest/gtest.h>

#include <string>

#include "interchange/interchange_fixture.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"

namespace {

// A content line's name, value and parameters, whichever way the line writes them: most are
// read as pieces of the line, the rest put together, and both must say the same.
TEST(VCardProperty, LinesTakenApart) {
  struct Case {
    const char* line;
    const char* name;
    const char* value;
    const char* type;     // the TYPE parameter
    const char* charset;  // the CHARSET parameter
  };
  const Case cases[] = {
      {"FN:Ann Lee", "FN", "Ann Lee", "", ""},
      {"item1.tel;type=home:555", "TEL", "555", "home", ""},
      {"a.B.Tel;Type=CELL:1", "TEL", "1", "CELL", ""},
      {"TEL;TYPE=\"home,voice\":555", "TEL", "555", "home,voice", ""},
      {"TEL;TYPE=\"a;b:c\";CHARSET=x:v", "TEL", "v", "a;b:c", "x"},
      {"TEL;TYPE=a\"b;c\"d:v", "TEL", "v", "ab;cd", ""},
      {"TEL;TYPE=\"a\"b:v", "TEL", "v", "ab", ""},
      {"TEL;TYPE=a=b:v", "TEL", "v", "a=b", ""},
      {"TEL;TYPE=:v", "TEL", "v", "", ""},
      {"TEL;HOME;charset=utf-8:v:w", "TEL", "v:w", "", "utf-8"},
      {"NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db", "NOTE", "a=3Db", "", ""},
  };
  Property p;
  for (const Case& c : cases) {
    ASSERT_TRUE(ParseProperty(c.line, p)) << c.line;
    EXPECT_EQ(p.name, c.name) << c.line;
    EXPECT_EQ(p.value, c.value) << c.line;
    EXPECT_EQ(p.Param("TYPE"), c.type) << c.line;
    EXPECT_EQ(p.Param("CHARSET"), c.charset) << c.line;
  }
  ASSERT_TRUE(ParseProperty("TEL;HOME;FAX:1", p));
  EXPECT_TRUE(p.HasType("home") && p.HasType("FAX") && !p.HasType("CELL"));
  ASSERT_TRUE(ParseProperty("NOTE;ENCODING=quoted-printable:x", p));
  EXPECT_TRUE(p.QuotedPrintable());
  // No ":" outside quotes, or a quote never closed: no property.
  for (const char* line : {"FN", "TEL;TYPE=home", "TEL;TYPE=\"home:555", "TEL;HOME"})
    EXPECT_FALSE(ParseProperty(line, p)) << line;
}

// A content line over several physical lines, as the reader of a file and the card rewrite
// both put it together: each must see the value the other sees, or a sync would compare a
// card's note with a different text than the book got from it.
TEST(VCardProperty, ReaderAndRewriteUnfoldAlike) {
  const struct {
    const char* params;
    const char* folded;  // the value as the card writes it
    const char* value;   // unfolded
  } cases[] = {
      {"", "Ann\r\n Lee", "AnnLee"},
      {"", "Ann\r\n\tLee\r\n  Jo", "AnnLee Jo"},
      {"", "Ann=\r\n Lee", "Ann=Lee"},  // "=" ends a line only in quoted-printable
      {";ENCODING=QUOTED-PRINTABLE", "Ann=\r\nLee", "AnnLee"},
      {";ENCODING=QUOTED-PRINTABLE", "Ann=\r\n Lee=\r\n=\r\nJo", "Ann LeeJo"},  // the next line whole
      {";ENCODING=QUOTED-PRINTABLE", "Ann\r\n Lee", "AnnLee"},  // a fold is a fold
      {";CHARSET=UTF-8;QUOTED-PRINTABLE", "Ann=\n Lee", "Ann Lee"},  // a bare 2.1 type, LF line ends
  };
  for (const auto& c : cases) {
    const std::string card = std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nN:X\r\nNOTE") + c.params + ":" + c.folded +
                             "\r\nUID" + c.params + ":" + c.folded + "\r\nEND:VCARD\r\n";
    const ReadResult read = ReadText(ReadVCards, card);
    ASSERT_TRUE(read.ok && read.records.size() == 1) << c.folded;
    EXPECT_EQ(FieldValue(read.records[0], *ContactFieldNamed("Note1")), c.value) << c.folded;
    EXPECT_EQ(CardUid(card), c.value) << c.folded;
  }
}

}  // namespace

#include "interchange/csv_card.h"

#include <set>
#include <string>

#include "db/contact_fixture.h"
#include "interchange/csv_reader.h"
#include "interchange/export_book.h"
#include "interchange/import_book.h"
#include "interchange/interchange_fixture.h"
#include "interchange/record_card.h"
#include "interchange/vcard_rewrite.h"
#include "platform/dos_file.h"
#include "support/qvl_test.h"

namespace {

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(QVL_SOURCE_DIR) + "/tests/interchange/data/" + name);
}

// The rows of a CSV text read as an import reads them, with the card each keeps (empty: none).
struct CsvCards {
  ReadResult read;
  std::vector<std::string> cards;
};

CsvCards ReadWithCards(const std::string& text, Charset charset = Charset::Utf8) {
  CsvCards out;
  CsvOptions options;
  options.charset = charset;
  out.read = ReadText(
      [&](LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error) {
        tally.keep_losses = true;
        tally.on_card = [&](std::string_view card, const ContactRecord&, size_t index) {
          out.cards.resize(index + 1);
          out.cards[index] = card;
        };
        return ReadCsvWith(in, records, tally, error, options);
      },
      text);
  out.cards.resize(out.read.records.size());
  return out;
}

// A card's content lines, unfolded.
std::set<std::string> Lines(const std::string& card) {
  std::vector<CardLine> lines;
  SplitCard(card, lines);
  std::set<std::string> set;
  for (const CardLine& line : lines) set.insert(line.text);
  return set;
}

// Every card a row keeps reads back as the record it keeps it beside, and holds more than the
// writer's card of that record: the card and the record never tell two stories.
TEST_F(QvlTest, EveryCsvRowsCardReadsBackAsItsRecord) {
  const std::pair<const char*, Charset> files[] = {
      {"google.csv", Charset::Utf8},       {"google-old.csv", Charset::Utf8},
      {"outlook-utf8.csv", Charset::Utf8}, {"outlook-cp1252.csv", Charset::Windows1252},
      {"thunderbird.csv", Charset::Utf8},  {"outlook-full.csv", Charset::Utf8},
  };
  // Rows the fuzzer found, whose texts the record holds otherwise than the row gave them: a
  // note line cut to its field, a line break inside an address or a name, a CR in a note, a
  // field given twice, a control character, a typed date.
  const std::string rows[] = {
      "Last,Note1,Note2,X\r\nLee,short,\xC5\x81" + std::string(70, 'n') + ",1\r\n",
      "Last,First,Address1,City,X\r\nLee,\"Ann\nMa\xC5\x82y\",\"1 Ma\xC5\x82n\nSt\",Town,1\r\n",
      "Last,Notes,X\r\nLee,\"one\rtwo\r\nthree \xC5\x81\",1\r\n",
      // State's own column has a region State cannot hold, which the address's then fills.
      "State,Home State,Last\r\nNordrhein-Westfalen,NY,Lee\r\n",
      // A note with a control character beside a note line of its own column.
      "Last,Note2,Notes,X\r\nLee,own line,\"one \x01 two\",1\r\n",
      // A birth date typed with two digits of year, which the card's date alone reads back with four.
      "Lasd,First,Note1,BirthDate\r\nab,cd,x,04/15/96\r\n",
  };
  std::vector<std::pair<std::string, Charset>> texts;
  for (const auto& [file, charset] : files) texts.emplace_back(Fixture(file), charset);
  for (const std::string& row : rows) texts.emplace_back(row, Charset::Utf8);
  for (const auto& [text, charset] : texts) {
    const std::string file = text.substr(0, 40);
    const CsvCards r = ReadWithCards(text, charset);
    ASSERT_TRUE(r.read.ok) << file << ": " << r.read.error.reason;
    for (size_t i = 0; i < r.cards.size(); ++i) {
      if (r.cards[i].empty()) continue;
      ContactRecord fields;
      ASSERT_TRUE(FieldsOfCard(r.cards[i], fields)) << file << " row " << i << "\n" << r.cards[i];
      EXPECT_EQ(FilledFields(fields), FilledFields(r.read.records[i])) << file << " row " << i << "\n" << r.cards[i];
      std::string made;
      EXPECT_TRUE(CardHoldsMore(r.cards[i], r.read.records[i], 2027, made)) << file << " row " << i;
    }
  }
}

// An Outlook row with everything: its card keeps what the record cannot hold, each as its
// property; the row's defaults are neither kept nor reported, and a row with nothing more
// keeps no card.
TEST_F(QvlTest, AnOutlookRowsCardKeepsWhatItsRecordCannot) {
  const CsvCards r = ReadWithCards(Fixture("outlook-full.csv"));
  ASSERT_TRUE(r.read.ok) << r.read.error.reason;
  ASSERT_EQ(r.cards.size(), 2u);
  const std::set<std::string> lines = Lines(r.cards[0]);
  for (const char* line : {
           "FN:\xC5\x81ukasz Nowak", "N:Nowak;\xC5\x81ukasz;;Dr.;", "ORG:Fabryka \xC5\x9Al\xC4\x85ska",
           "ADR;TYPE=work:;;ul. D\xC5\x82uga 5;Krak\xC3\xB3w;ma\xC5\x82opolskie;31-000;Poland",
           "ADR;TYPE=home:;;2 Home Rd;Hometown;Nordrhein-Westfalen;40210;Germany",
           "TEL;VALUE=text;TYPE=work;PREF=1:555-0101", "TEL;VALUE=text;TYPE=home:555-0103",
           "TEL;VALUE=text;TYPE=work,fax:555-0109", "TEL;VALUE=text;TYPE=cell:555-0102",
           "TEL;VALUE=text;TYPE=pager:555-0104", "item1.TEL;VALUE=text:555-0105", "item1.X-ABLabel:Assistant",
           "EMAIL:lukasz@example.pl", "EMAIL:l.nowak@work.example", "EMAIL:ln@example.org",
           "URL:https://example.pl/lukasz", "TITLE:Manager", "CATEGORIES:Family,Friends", "GENDER:M",
           "X-DEPARTMENT:Sales", "X-SPOUSE:Anna", "X-E-MAIL-3-DISPLAY-NAME:\xC5\x81ukasz (home)", "BDAY:19610304"})
    EXPECT_EQ(lines.count(line), 1u) << line << "\n" << r.cards[0];
  // The note beyond the four note lines, whole.
  EXPECT_NE(r.cards[0].find("NOTE:Met at the trade fair in Pozna\xC5\x84\\; wants"), std::string::npos) << r.cards[0];
  EXPECT_NE(r.cards[0].find("never on Fridays.\r\nBDAY"), std::string::npos) << r.cards[0];
  for (const char* outlook_says_nothing : {"Priority", "Sensitivity", "Private", "E-mail Type", "E-mail Display Name",
                                           "E-mail 2 Display Name", "Anniversary"})
    for (const ImportTally::Loss& loss : r.read.tally.losses)
      EXPECT_NE(loss.what, outlook_says_nothing) << loss.value;
  EXPECT_EQ(r.cards[1], "");  // Al Plain: Gender Unspecified and the like, and an untyped phone
  for (const ImportTally::Loss& loss : r.read.tally.losses) EXPECT_EQ(loss.record, 0u) << loss.what;
}

bool ImportCsv(const std::string& text, const std::string& book, ImportSummary& summary) {
  WriteFile("in.csv", text);
  DosFile in;
  std::string reason;
  EXPECT_TRUE(FileTryOpenInput(in, "in.csv", reason)) << reason;
  LineInput lines = LinesOfFile(in);
  ReadError error;
  ImportOptions options;
  options.report = true;
  const bool ok = ImportContacts(lines, ContactFormat::Csv, book, summary, error, options);
  FileTryClose(in);
  return ok;
}

// The cards are the book's: export gives them, its CSV has their e-mail addresses and phone
// labels in their columns, and that CSV imported into another book gives them back.
TEST_F(QvlTest, ACsvImportsCardsReachExportAndComeBackFromItsCsv) {
  ImportSummary summary;
  ASSERT_TRUE(ImportCsv(Fixture("outlook-full.csv"), "qvl.db", summary));
  EXPECT_EQ(summary.cards_kept, 1);
  const std::string vcards = Exported("qvl.db", ContactFormat::VCard);
  EXPECT_NE(vcards.find("\r\nEMAIL:ln@example.org\r\n"), std::string::npos) << vcards;
  const std::string csv = Exported("qvl.db", ContactFormat::Csv);
  EXPECT_NE(csv.find(",lukasz@example.pl,l.nowak@work.example,ln@example.org,work,home\r\n"), std::string::npos) << csv;

  ImportSummary again;
  ASSERT_TRUE(ImportCsv(csv, "copy.db", again));
  EXPECT_EQ(again.cards_kept, 1);
  const std::string copied = Exported("copy.db", ContactFormat::Csv);
  EXPECT_NE(copied.find(",lukasz@example.pl,l.nowak@work.example,ln@example.org,work,home\r\n"), std::string::npos)
      << copied;
}

}  // namespace

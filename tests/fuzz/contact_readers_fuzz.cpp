// Any bytes given to the vCard and CSV readers are read without a crash, every record they
// make fits its fields, and what they make comes back the same through the writers (after a
// first round, which gives a date typed in another form the book's); every card a CSV row
// keeps reads back as its record.
#include <cstdlib>
#include <string>
#include <vector>

#include "interchange/contact_fields.h"
#include "interchange/csv_reader.h"
#include "interchange/csv_writer.h"
#include "interchange/record_card.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_writer.h"
#include "platform/clock.h"

namespace {

using Reader = bool (*)(LineInput&, std::vector<ContactRecord>&, ImportTally&, ReadError&);

bool SameFields(const ContactRecord& a, const ContactRecord& b) {
  for (const ContactField& f : kContactFields)
    if (FieldValue(a, f) != FieldValue(b, f)) return false;
  return true;
}

// The records written out and read back: as many, each fitting its fields.
std::vector<ContactRecord> RoundTrip(Reader read, const std::vector<ContactRecord>& records, bool csv) {
  std::string written;
  if (csv) AppendCsvHeader(written);
  for (const ContactRecord& r : records) {
    for (const ContactField& f : kContactFields)
      if (FieldValue(r, f).size() > f.capacity) std::abort();
    if (csv)
      AppendCsvRow(r, written);
    else
      AppendVCard(r, 2026, "0123456789abcdef", written);
  }
  LineInput again = LinesOfText(written);
  std::vector<ContactRecord> back;
  ImportTally tally;
  ReadError error;
  if (!read(again, back, tally, error) || back.size() != records.size()) std::abort();
  return back;
}

void Check(Reader read, const std::string& text, bool csv) {
  LineInput in = LinesOfText(text);
  std::vector<ContactRecord> records;
  ImportTally tally;
  ReadError error;
  if (!read(in, records, tally, error)) {
    if (error.line < 1 || error.reason.empty()) std::abort();
    return;
  }
  // A date typed in another form goes out as a card's date and comes back in the book's:
  // from the first round on, what the writers give is read back the same.
  const std::vector<ContactRecord> once = RoundTrip(read, records, csv);
  const std::vector<ContactRecord> twice = RoundTrip(read, once, csv);
  if (twice.size() != once.size()) std::abort();
  for (size_t i = 0; i < once.size(); ++i)
    if (!SameFields(once[i], twice[i])) std::abort();
}

// The card a CSV row keeps tells the story its record tells: read as a card, it gives the
// record's fields, or what the writer's card of the record gives (a two-digit year in its
// century, a company of digits taken for a number).
void CheckCsvCards(const std::string& text) {
  LineInput in = LinesOfText(text);
  std::vector<ContactRecord> records;
  std::vector<std::pair<size_t, std::string>> cards;
  ImportTally tally;
  tally.on_card = [&](std::string_view card, const ContactRecord&, size_t index) { cards.emplace_back(index, card); };
  ReadError error;
  if (!ReadCsv(in, records, tally, error)) return;
  for (const auto& [index, card] : cards) {
    if (index >= records.size()) std::abort();
    std::string made;
    AppendVCard(records[index], DosGetDate().year, {}, made);  // the year the reader's cards took
    ContactRecord fields, written;
    if (!FieldsOfCard(card, fields) || !FieldsOfCard(made, written) ||
        (!SameFields(fields, written) && !SameFields(fields, records[index]))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(ReadVCards, text, false);
  Check(ReadCsv, text, true);
  CheckCsvCards(text);
  return 0;
}

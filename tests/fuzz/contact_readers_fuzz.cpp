// Any bytes given to the vCard and CSV readers are read without a crash, every record they
// make fits its fields, and what they make comes back the same through the writers.
#include <cstdlib>
#include <string>
#include <vector>

#include "interchange/contact_fields.h"
#include "interchange/csv_reader.h"
#include "interchange/csv_writer.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_writer.h"

namespace {

using Reader = bool (*)(LineInput&, std::vector<ContactRecord>&, ImportTally&, ReadError&);

bool SameFields(const ContactRecord& a, const ContactRecord& b) {
  for (const ContactField& f : kContactFields)
    if (FieldValue(a, f) != FieldValue(b, f)) return false;
  return true;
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
  ImportTally tally2;
  if (!read(again, back, tally2, error) || back.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (!SameFields(records[i], back[i])) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Check(ReadVCards, text, false);
  Check(ReadCsv, text, true);
  return 0;
}

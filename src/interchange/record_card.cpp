#include "interchange/record_card.h"

#include <vector>

#include "db/record_numbers.h"
#include "interchange/line_input.h"
#include "interchange/sync_fields.h"
#include "interchange/sync_state.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "interchange/vcard_writer.h"

namespace {

// The line of text at pos with its line end, moving pos past it; the lines of the book's own
// properties are passed over. Empty at the end.
std::string_view NextOwnLine(std::string_view text, size_t& pos) {
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    const bool book_own = line.rfind("UID;", 0) == 0 || line.rfind("UID:", 0) == 0 ||
                          line.rfind(kRecordNoProperty, 0) == 0 || line.rfind(kContactDateProperty, 0) == 0;
    if (!book_own) return line;
  }
  return {};
}

// Whether two records name one contact: the same name, or the same company.
bool SameContact(const ContactRecord& a, const ContactRecord& b) {
  const bool named = ShortLength(a.First) + ShortLength(a.Last) > 0;
  if (named && ShortText(a.First) == ShortText(b.First) && ShortText(a.Last) == ShortText(b.Last)) return true;
  return ShortLength(a.Company) > 0 && ShortText(a.Company) == ShortText(b.Company);
}

}  // namespace

bool CardHoldsMore(std::string_view card, const ContactRecord& record, int this_year, std::string& made) {
  made.clear();
  AppendVCard(record, this_year, {}, made);
  size_t a = 0, b = 0;
  while (true) {
    const std::string_view from_card = NextOwnLine(card, a), from_record = NextOwnLine(made, b);
    if (from_card != from_record) return true;
    if (from_card.empty()) return false;
  }
}

bool FieldsOfCard(std::string_view card, ContactRecord& fields) {
  std::vector<ContactRecord> read;
  ImportTally tally;
  ReadError error;
  LineInput in = LinesOfText(card);
  if (!ReadVCards(in, read, tally, error) || read.size() + tally.skipped_empty != 1) return false;
  // A card with no text for any field reads as no record: its fields are all empty.
  fields = read.empty() ? ClearedRecord() : read[0];
  return true;
}

void AppendCardOfRecord(BookCards& cards, const ContactRecord& record, int this_year, std::string_view folder_id,
                        std::string& out) {
  const CardEntry* entry =
      ShortLength(record.RecordNo) == 0 ? nullptr : FindCardEntry(cards, PackedRecordNumber(record.RecordNo));
  if (entry == nullptr) {
    AppendVCard(record, this_year, folder_id, out);
    return;
  }
  std::string& text = cards.scratch;
  ReadCardText(cards, *entry, text);
  // A card last in step with the record's very fields needs none of them written anew.
  SyncedFieldSet changed = 0;
  if (entry->fields_hash != SyncedFieldsHash(record)) {
    ContactRecord fields;
    if (!FieldsOfCard(text, fields) || (!cards.fits_book && !SameContact(fields, record))) {
      AppendVCard(record, this_year, folder_id, out);
      return;
    }
    changed = DifferingFields(fields, record);
  }
  RewriteVCardOfBook(text, record, changed, this_year, folder_id, out);
}

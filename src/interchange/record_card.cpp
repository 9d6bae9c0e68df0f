#include "interchange/record_card.h"

#include <vector>

#include "db/record_numbers.h"
#include "interchange/line_input.h"
#include "interchange/sync_fields.h"
#include "interchange/vcard_property.h"
#include "interchange/vcard_reader.h"
#include "interchange/vcard_rewrite.h"
#include "interchange/vcard_writer.h"
#include "platform/clock.h"
#include "platform/run_time_error.h"

namespace {

// Whether two records name one contact: the same name, or the same company.
bool SameContact(const ContactRecord& a, const ContactRecord& b) {
  const bool named = ShortLength(a.First) + ShortLength(a.Last) > 0;
  if (named && ShortText(a.First) == ShortText(b.First) && ShortText(a.Last) == ShortText(b.Last)) return true;
  return ShortLength(a.Company) > 0 && ShortText(a.Company) == ShortText(b.Company);
}

// A card given out names its contact, as servers and the formats ask: a kept card without a
// formatted name of its own (from a 2.1 card, or one written without) gets the writer's, just
// before its END.
void GiveFormattedName(const ContactRecord& record, int this_year, size_t begin, std::string& out) {
  std::vector<CardLine> lines;
  SplitCard(std::string_view(out).substr(begin), lines);
  Property p;
  for (const CardLine& line : lines)
    if (line.depth == 1 && ParseProperty(line.text, p) && p.name == "FN") return;
  std::string made;
  AppendVCard(record, this_year, {}, made);
  const size_t fn = made.find("\r\nFN");
  if (fn == std::string::npos) return;
  size_t fn_end = fn + 2;  // past its folds
  do {
    const size_t eol = made.find("\r\n", fn_end);
    fn_end = eol == std::string::npos ? made.size() : eol + 2;
  } while (fn_end < made.size() && made[fn_end] == ' ');
  size_t end = out.size();
  while (end > begin && (out[end - 1] == '\n' || out[end - 1] == '\r')) --end;
  const size_t last = end > begin ? out.rfind('\n', end - 1) : std::string::npos;
  const size_t at = last == std::string::npos || last < begin ? end : last + 1;
  out.insert(at, made, fn + 2, fn_end - fn - 2);
}

}  // namespace

bool CardHoldsMore(std::string_view card, const ContactRecord& record, int this_year, std::string& made) {
  // The writer's cards all begin so: a card that does not holds more, as almost every card of
  // another program does, and no card need be made to say so.
  if (card.substr(0, kVCardStart.size()) != kVCardStart) return true;
  // The writer's card of the record as it was read gives the same number and contact date as
  // the card it was read from; only its UID, which the writer puts next, is the folder's.
  const std::string_view mine = WriteVCard(record, this_year, {}, made);
  std::string_view rest = card.substr(kVCardStart.size());
  if (rest.substr(0, 4) == "UID;" || rest.substr(0, 4) == "UID:") {
    const size_t end = rest.find('\n');
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return rest != mine.substr(kVCardStart.size());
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
  const std::string_view text = CardText(cards, *entry);
  // A card last in step with the record's very fields needs none of them written anew.
  SyncedFieldSet changed = 0;
  if (entry->fields_hash != SyncedFieldsHash(record)) {
    ContactRecord fields;
    if (!FieldsOfCard(text, fields) || (!SameContact(fields, record) && !CardsFitBook(cards))) {
      AppendVCard(record, this_year, folder_id, out);
      return;
    }
    changed = DifferingFields(fields, record);
  }
  const size_t begin = out.size();
  RewriteVCardOfBook(text, record, changed, this_year, folder_id, out, entry->plan);
  // A card in step whose plan says it names its contact still does: it need not be read for it.
  if (changed == 0 && PlanNamesContact(entry->plan)) return;
  GiveFormattedName(record, this_year, begin, out);
}

bool EditKeptCard(BookCards& cards, const ContactRecord& before, const ContactRecord& after, int this_year,
                  CardsChange& change) {
  if (ShortLength(after.RecordNo) == 0) return false;
  const uint64_t number = PackedRecordNumber(after.RecordNo);
  const CardEntry* entry = FindCardEntry(cards, number);
  if (entry == nullptr) return false;
  const std::string_view card = CardText(cards, *entry);
  SyncedFieldSet changed = DifferingFields(before, after);
  // A card out of step with the record before (the book changed elsewhere) is brought in step.
  ContactRecord fields;
  if (entry->fields_hash != SyncedFieldsHash(before) && FieldsOfCard(card, fields))
    changed = DifferingFields(fields, after);
  if (changed == 0) return false;
  std::string text;
  RewriteVCard(card, after, changed, this_year, text);
  AddChangedCard(change, text, SyncedFieldsHash(after), number);
  return true;
}

void FollowRecordChange(const std::string& book, const ContactRecord& before, const ContactRecord* after,
                        BookChange& book_change, const BookPrints& prints) {
  if (ShortLength(before.RecordNo) == 0) return;
  BookCards cards;
  std::string reason;
  if (!OpenBookCards(book, cards, reason)) RunTimeError(kDosReadError, "read " + reason);
  const uint64_t number = PackedRecordNumber(before.RecordNo);
  if (FindCardEntry(cards, number) == nullptr) return CloseBookCards(cards);
  CardsChange change;
  BeginCardsChange(book, change);
  if (after == nullptr) {
    DropCard(change, number);
  } else if (!EditKeptCard(cards, before, *after, DosGetDate().year, change)) {
    CloseBookCards(cards);
    return AbandonCardsChange(change);
  }
  CloseBookCards(cards);
  FinishCardsChange(change, prints.old_fingerprint, prints.old_size, prints.new_fingerprint, prints.new_size,
                    &book_change);
}

#include "interchange/export_book.h"

#include "db/record_numbers.h"
#include "db/record_store.h"
#include "interchange/cards_file.h"
#include "interchange/csv_writer.h"
#include "interchange/record_card.h"
#include "interchange/record_uid.h"
#include "platform/clock.h"
#include "platform/run_time_error.h"

namespace {
constexpr size_t kFlushAt = 64 * 1024;
constexpr int64_t kReportEvery = 1000;
}  // namespace

int64_t ExportBook(const std::string& book, ContactFormat format, DosFile& out,
                   ProgressReport progress, bool with_uids) {
  std::string text;
  int64_t count = 0;
  const int this_year = DosGetDate().year;
  // A folder that cannot be given its id now (another copy holds it) exports no UIDs.
  const std::string folder_id =
      format != ContactFormat::VCard ? std::string() : with_uids ? FolderId() : StoredFolderId();
  // Each contact's card as it is kept beside its record, brought up to date with it.
  BookCards cards;
  std::string reason;
  if (!OpenBookCards(book, cards, reason)) RunTimeError(kDosReadError, "read " + reason);
  ReadCardTextsAhead(cards, kCardTextsAheadMost);
  // A book that keeps cards gives the CSV the columns of what they hold beside its fields.
  const bool card_columns = !cards.entries.empty();
  if (format == ContactFormat::Csv) AppendCsvHeader(text, card_columns);
  CsvCardValues card_values;
  // Each card read ahead is asked for one record ahead, while the one before it is given out.
  ContactRecord behind;
  bool one_behind = false;
  const auto give_out = [&](const ContactRecord& record, int64_t index, int64_t total) {
    if (format == ContactFormat::Csv) {
      const CardEntry* entry = card_columns && ShortLength(record.RecordNo) > 0
                                   ? FindCardEntry(cards, PackedRecordNumber(record.RecordNo))
                                   : nullptr;
      if (entry != nullptr) CsvCardValuesOf(CardText(cards, *entry), record, card_values);
      else card_values = CsvCardValues();
      AppendCsvRow(record, text, card_columns ? &card_values : nullptr);
    } else {
      AppendCardOfRecord(cards, record, this_year, folder_id, text);
    }
    if (text.size() >= kFlushAt) {
      TextWrite(out, text);
      text.clear();
    }
    ++count;
    if (progress != nullptr && (index % kReportEvery == 0 || count == total)) progress(count, total);
  };
  ScanBook(book, [&](const ContactRecord& record, int64_t index, int64_t total) {
    if (format == ContactFormat::Csv || cards.mapped == nullptr) return give_out(record, index, total);
    if (const CardEntry* entry = ShortLength(record.RecordNo) == 0 ? nullptr
                                 : FindCardEntry(cards, PackedRecordNumber(record.RecordNo)))
      PrefetchCardText(cards, *entry);
    if (one_behind) give_out(behind, index - 1, total);
    behind = record;
    one_behind = true;
    if (index + 1 == total) give_out(behind, index, total);
  });
  TextWrite(out, text);
  CloseBookCards(cards);
  return count;
}

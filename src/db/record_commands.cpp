#include "db/record_commands.h"

#include <cstdint>

#include "db/contact_record.h"
#include "db/record_numbers.h"
#include "db/record_browser.h"
#include "db/record_store.h"
#include "forms/prompts.h"
#include "db/record_entry.h"
#include "platform/dos_file.h"
#include "screen/bars.h"
#include "screen/message_boxes.h"

namespace {

// The book listed under the command's title and one line picked; the list is gone again
// before any record is read or written, whatever the user did.
bool PickRecordLine(const std::string& title, std::string& line) {
  FillBackground();
  ShowTitleBar(title);
  BuildRecordList(kListFileName);
  int32_t result = 0;
  BrowseRecordList(line, result);
  FileErase(kListFileName);
  return result > 0;
}

}  // namespace

void NewRecordCommand() {
  ContactRecord record = ClearedRecord();
  // With every number held by a book there is none to give: the record is never opened.
  const std::string number = NextRecordNumber();
  if (number.empty()) {
    MessageBox(5, 5, 0, "Every record number is in use.~Delete records to free some.");
    return;
  }
  SetShortText(record.RecordNo, number);
  // The entry screen takes a number for the record as it opens; a cancelled record gives it
  // back, so the next new record gets the same one.
  if (EditContactRecord(record)) InsertRecord(record);
  else ReturnRecordNumber();
}

void EditListedRecord(const std::string& line) {
  ContactRecord record = ClearedRecord();
  const bool found = FindRecord(ListLineRecordNumber(line), record);
  if (!EditContactRecord(record)) return;
  // The not-found record carries the number "0"; replacing it would first take out whatever
  // record of the book holds that number, so it goes in as a new record and nothing else moves.
  if (found)
    ReplaceRecord(record);
  else
    InsertRecord(record);
}

void ViewEditCommand() {
  std::string line;
  if (PickRecordLine("View/Edit Records", line)) EditListedRecord(line);
}

void DeleteRecordCommand() {
  std::string line;
  if (!PickRecordLine("Delete a Record", line)) return;
  ContactRecord record = ClearedRecord();
  const bool found = FindRecord(ListLineRecordNumber(line), record);
  if (!AskYesNo(3, 3, "Are You Sure?")) return;
  // Deleting by the not-found number "0" would remove a record the user never picked.
  if (found) DeleteRecord(record);
}

#include "db/record_commands.h"

#include "db/contact_record.h"
#include "db/record_store.h"
#include "entry/record_entry.h"

void NewRecordCommand() {
  ContactRecord record = ClearedRecord();
  // The entry screen takes a number for the record as it opens; a cancelled record gives it
  // back, so the next new record gets the same one.
  if (EditContactRecord(record)) InsertRecord(record);
  else ReturnRecordNumber();
}

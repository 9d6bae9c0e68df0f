#pragma once
// The record entry and update screen: one contact record as a full-screen form.
#include <string>

#include "db/contact_record.h"

// Shows record for editing and writes the edited fields back. An empty RecordNo gets the next
// record number and an empty ContactDate today's date before the form opens. True when the
// user chose Ok.
bool EditContactRecord(ContactRecord& record);

// The ZIP field's entry procedure: fills City and State from zips.db.
void LookupZipField();

// The help window F1 opens from any field; closed by any key.
void ShowEntryHelp();

// Attaches ShowEntryHelp to the line editor's F1.
void AttachEntryHelp();

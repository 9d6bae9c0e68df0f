#pragma once
// Contacts from CSV files (RFC 4180): a header row names the columns, matched to the fields by
// name in any order, case ignored; columns that name no field are ignored and listed.
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"
#include "interchange/line_input.h"

// Appends a record for every row, in file order, as ReadVCards does for cards.
bool ReadCsv(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
             ReadError& error);

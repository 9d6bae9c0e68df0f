#pragma once
// Contacts from CSV files (RFC 4180, or with semicolons or tabs between values, as the header
// shows): a header row names the columns, matched to the fields by name in any order, case
// ignored, or by the names other address books' exports give them; columns that name no
// field are ignored and listed.
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"
#include "interchange/line_input.h"

struct CsvOptions {
  Charset charset = Charset::Utf8;  // of every value
  // The columns' names, for a file without a header; a first row that names columns only
  // is then a header, and is passed over.
  std::vector<std::string> columns;
};

// Appends a record for every row, in file order, as ReadVCards does for cards. A file whose
// rows give no contact a name, a company or a phone is a fault: its columns are not what the
// header says.
bool ReadCsvWith(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
                 ReadError& error, const CsvOptions& options);
// The same with the default options: UTF-8, the file's own header.
bool ReadCsv(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally, ReadError& error);

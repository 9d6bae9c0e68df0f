#pragma once
// The card a CSV row keeps beside its record where the row holds more than the record can:
// the record's fields as the writer gives them (the row's own text where the record holds it
// only in part), the types of its phones and address, and a property for every other value:
// EMAIL, TEL and ADR with their types, NICKNAME, URL, TITLE, CATEGORIES, GENDER, PHOTO, the
// name's prefix and suffix in N, and for a value no property takes an X- property named after
// its column. Read back, the card gives the record again.
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "interchange/csv_columns.h"

// Appends the card of record, read from a row that left parts; columns are the file's names.
void AppendCsvRowCard(const ContactRecord& record, const RowParts& parts, const std::vector<std::string>& columns,
                      int this_year, std::string& out);

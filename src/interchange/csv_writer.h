#pragma once
// Contact records as CSV (RFC 4180): UTF-8, CR LF line ends, a header row of the twenty field
// names, a value quoted when it holds a comma or a quote.
#include <string>

#include "db/contact_record.h"

void AppendCsvHeader(std::string& out);
void AppendCsvRow(const ContactRecord& record, std::string& out);

#pragma once
// Contact records as CSV (RFC 4180): UTF-8, CR LF line ends, a header row of the twenty field
// names, a value quoted when it holds a comma or a quote.
#include <string>
#include <string_view>

#include "db/contact_record.h"

// With card_columns, the columns of what the cards kept beside the records hold and the
// records do not follow the fields: CsvCardValues, in its order.
void AppendCsvHeader(std::string& out, bool card_columns = false);

// What a contact's kept card gives the CSV beside its record, UTF-8: its first three e-mail
// addresses and the labels of the phones in Phone1 and Phone2 ("mobile", "work").
struct CsvCardValues {
  std::string emails[3];
  std::string phone_labels[2];
};
inline constexpr const char* kCsvCardColumns[] = {"E-mail Address", "E-mail 2 Address", "E-mail 3 Address",
                                                   "Phone1 Label", "Phone2 Label"};
void CsvCardValuesOf(std::string_view card, const ContactRecord& record, CsvCardValues& values);

void AppendCsvRow(const ContactRecord& record, std::string& out, const CsvCardValues* card = nullptr);

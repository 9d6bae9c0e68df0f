#pragma once
// Contact records as vCard 4.0: UTF-8, CR LF line ends, lines folded at 75 octets, values
// escaped. Every field goes out so that reading the card back gives it again.
#include <string>

#include "db/contact_record.h"

// Appends the card of one record. this_year places two-digit birth years in a century.
void AppendVCard(const ContactRecord& record, int this_year, std::string& out);

// The property names of the fields no standard property holds.
inline constexpr const char* kRecordNoProperty = "X-QUORVEL-RECORDNO";
inline constexpr const char* kContactDateProperty = "X-QUORVEL-CONTACTDATE";
inline constexpr const char* kOtherDateProperty = "X-QUORVEL-OTHERDATE";
// The UID a record number gives: this, then the number.
inline constexpr const char* kUidPrefix = "quorvel-record-";

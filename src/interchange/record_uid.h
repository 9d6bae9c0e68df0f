#pragma once
// The UID a record's card carries: what pairs a record with its card in other address books
// and in a vCard folder.
#include <string>

#include "db/contact_record.h"

// The UID of the record's card; empty for a record without a number.
std::string RecordUid(const ContactRecord& record);

#pragma once
// One contact whole, as a person reads it: the record's fields under the labels of the entry
// screen, then what its kept card holds, every address, phone with its label, e-mail address
// and other property, each on lines of its own. UTF-8, lines ended by a line feed.
#include <string>
#include <string_view>

#include "db/contact_record.h"

// kept_card is the card kept beside the record, empty where none is.
std::string ContactText(const ContactRecord& record, std::string_view kept_card);

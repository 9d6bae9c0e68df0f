#pragma once
// Contacts from vCard files as phones and mail programs write them: versions 2.1 (with
// quoted-printable), 3.0 and 4.0, folded lines, escapes, CHARSET, grouped properties
// (item1.TEL), any number of cards in a file.
#include <cstdint>
#include <string>
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"
#include "interchange/line_input.h"

// Appends a record for every card, in file order. Fields the cards do not give are empty (a
// record without RecordNo or ContactDate is left for the caller to number and date). False
// at the first fault, with nothing of the faulty card appended.
bool ReadVCards(LineInput& in, std::vector<ContactRecord>& records, ImportTally& tally,
                ReadError& error);

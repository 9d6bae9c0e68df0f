#pragma once
// A card brought up to date with a record without losing what the record cannot hold: only
// the properties of the fields that changed are written anew, and every other line of the
// card (EMAIL, PHOTO, URL, a third phone, groups, X- properties, and the card's own text of
// the fields that did not change) stays byte for byte as it was.
#include <string>
#include <string_view>

#include "db/contact_record.h"
#include "interchange/card_lines.h"
#include "interchange/sync_fields.h"

// Appends card with the fields of changed set to record's values. The card reads back as
// record in those fields and as before in all others. this_year places two-digit birth years.
void RewriteVCard(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                  std::string& out);
// The same for the card as the book gives it out (an export): the fields that are the book's
// own go with it as the writer writes them, the record's number and contact date in place of
// any the card had, and the record's UID of folder_id in place of the card's (the card keeps
// its own where folder_id is empty).
void RewriteVCardOfBook(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                        std::string_view folder_id, std::string& out);

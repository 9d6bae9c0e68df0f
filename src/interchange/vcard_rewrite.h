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
// Where the lines of a card that the book gives anew lie, found once when the card is kept, so
// that a card in step with its record is given out without its lines being looked at again:
// the card's bytes up to uid_begin, the record's UID (in place of the card's own UID line, up
// to uid_end), the bytes on to book_at, the record's number and contact date (in place of the
// card's own, up to tail_at), the rest. flags 0: none (a card whose own lines are not so
// simple: they are looked at each time).
struct BookFieldsPlan {
  uint32_t uid_begin = 0, uid_end = 0, book_at = 0, tail_at = 0;
  uint32_t flags = 0;  // the rules it was made by, and how the card writes its lines
};
// lines: where the card's physical lines lie, as the reader that took it in found them (none:
// they are looked for).
BookFieldsPlan PlanOfBookFields(std::string_view card, const std::vector<PhysicalLineAt>* lines = nullptr);
// Whether the card of a plan names its contact itself (has an FN), as it still does given out
// in step with its record.
bool PlanNamesContact(const BookFieldsPlan& plan);

// The same for the card as the book gives it out (an export): the fields that are the book's
// own go with it as the writer writes them, the record's number and contact date in place of
// any the card had, and the record's UID of folder_id in place of the card's (the card keeps
// its own where folder_id is empty). plan: the card's, where it has one.
void RewriteVCardOfBook(std::string_view card, const ContactRecord& record, SyncedFieldSet changed, int this_year,
                        std::string_view folder_id, std::string& out, const BookFieldsPlan& plan = {});

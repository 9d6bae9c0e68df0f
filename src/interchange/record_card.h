#pragma once
// The card of a record: the card kept beside it with the record's fields applied (the fields
// the record holds follow the record, everything else stays as it came), or one made from the
// record where none is kept; and whether a card read in holds more than its record, and so is
// kept beside it.
#include <string>
#include <string_view>

#include "db/contact_record.h"
#include "db/record_store.h"
#include "interchange/cards_file.h"

// Whether card, as it was read into record, holds anything the card made from record alone
// would not (a property no field takes, a parameter, a text the record holds only in part, the
// card's own way of writing it): such a card is kept. Its UID, which the book gives anew,
// counts for nothing. made is working room.
bool CardHoldsMore(std::string_view card, const ContactRecord& record, int this_year, std::string& made);

// The fields of a card as an import reads them; false when it cannot be read as one card.
bool FieldsOfCard(std::string_view card, ContactRecord& fields);

// Appends the card of record as the book gives it out (AppendVCard's form where none is kept):
// its kept card, the fields brought up to date with the record and the book's own properties
// set, UIDs of folder_id. A kept card is used only while it fits the record: where the book
// fits neither generation of its cards, it must still name the record's contact.
void AppendCardOfRecord(BookCards& cards, const ContactRecord& record, int this_year, std::string_view folder_id,
                        std::string& out);

// What an Edit of the record does to its kept card, as part of the book's change: the card's
// lines of the fields that changed from before to after are written anew, nothing else of it;
// a record with no card kept still has none. False where nothing is to be written.
bool EditKeptCard(BookCards& cards, const ContactRecord& before, const ContactRecord& after, int this_year,
                  CardsChange& change);

// The screen's Edit and Delete reach the card kept beside the record (a RecordChangeFollower):
// an Edit rewrites the card's lines of the fields it changed (EditKeptCard), a Delete drops
// the card, either in the book's change. A record with no card kept changes nothing here.
void FollowRecordChange(const std::string& book, const ContactRecord& before, const ContactRecord* after,
                        BookChange& change, const BookPrints& prints);

#pragma once
// Contact records as vCard 4.0: UTF-8, CR LF line ends, lines folded at 75 octets, values
// escaped. Every field goes out so that reading the card back gives it again.
#include <string>
#include <string_view>

#include "db/contact_record.h"

// Appends the card of one record. this_year places two-digit birth years in a century;
// folder_id is the folder's (FolderId()), which the card's UID carries; empty, no UID.
void AppendVCard(const ContactRecord& record, int this_year, std::string_view folder_id, std::string& out);
// The same card written at the start of room, which is working room kept from card to card;
// the card is valid until room is used again.
std::string_view WriteVCard(const ContactRecord& record, int this_year, std::string_view folder_id, std::string& room);

// Appends a content line and its line end, folded: no line longer than 75 octets, a fold
// never inside a UTF-8 character, each continuation starting with a blank.
void AppendFoldedLine(std::string& out, std::string_view line, std::string_view eol);

// The TYPE of a phone whose kind the record does not say, as the current book tells whose
// number it is: home in the personal book, work in the business book, and voice alone in the
// misc book, which says neither. Readers that keep phones by kind then keep them.
struct PhoneTypes {
  const char* voice;  // Phone1 and Phone2
  const char* fax;
};
PhoneTypes PhoneTypesOfCurrentBook();

// How every card the writer writes begins.
inline constexpr std::string_view kVCardStart = "BEGIN:VCARD\r\nVERSION:4.0\r\n";

// The property names of the fields no standard property holds.
inline constexpr const char* kRecordNoProperty = "X-QUORVEL-RECORDNO";
inline constexpr const char* kContactDateProperty = "X-QUORVEL-CONTACTDATE";
inline constexpr const char* kOtherDateProperty = "X-QUORVEL-OTHERDATE";
// The UID earlier exports gave a record: this, then the number, the same in every folder.
inline constexpr const char* kOldUidPrefix = "quorvel-record-";

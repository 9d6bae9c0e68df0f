#pragma once
// Texts of other address books fitted to the record's fields: a long note over the four note
// lines, a formatted name into first and last, a region's name into the two-letter State.
#include <string>
#include <string_view>
#include <vector>

#include "db/contact_record.h"
#include "interchange/contact_fields.h"

// The note's lines (code page 437) wrapped at blanks into lines of at most width characters,
// a word longer than a line cut where the line ends; each line of the note begins a new one.
// Blanks where a line breaks are dropped; a line that fits is kept as it is. Returns the lines.
std::vector<std::string> WrapNote(const std::vector<std::string_view>& lines, size_t width);

// Fills Note1-Note4 from the wrapped lines; true when some did not fit (the note is cut, and
// counted among the fields cut).
bool SetNoteFields(ContactRecord& record, const std::vector<std::string>& wrapped, ImportTally& tally);

// Whether a note's lines (code page 437) go into Note1-Note4 as they are, unwrapped: four
// lines or fewer, none longer than a field.
bool NoteFitsAsItIs(const std::vector<std::string_view>& lines);
// A note's lines (UTF-8) from where Note1-Note4 stop taking them, wrapped as WrapNote wraps
// them: the fifth piece on, lines joined by a line break; empty when the note fits. hard_cut:
// the fifth piece goes on a line that the fourth was cut from where it had no blank.
std::string NoteBeyondFields(const std::vector<std::string_view>& lines, bool& hard_cut);

// A name as people write it: "Last, First" by its comma, else the last word is the last name.
void SplitPersonName(std::string_view name, std::string_view& first, std::string_view& last);
// Whether a formatted name is a phone number ("+1 904 555 0177", "(217) 555-0100"), as phones
// name a contact saved with a number only: digits, at least three, among blanks and + - ( ) . /
// only. Such a name is no person's: the contact gets no name, and the number is its phone.
bool IsPhoneNumberName(std::string_view name);

// Sets State from a region (code page 437): a two-character one as it is, a US state's or a
// Canadian province's name as its code (case ignored: "new york" is NY); anything else leaves
// State empty and is counted in tally.long_regions.
void SetRegion(ContactRecord& record, std::string_view region, ImportTally& tally);

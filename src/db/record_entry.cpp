#include "db/record_entry.h"

#include "config/ini_file.h"
#include "db/record_numbers.h"
#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "forms/pick_lists.h"
#include "lookup/zip_database.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"
#include "text/today.h"

namespace {

constexpr uint8_t kLabelColour = 0x4F;
constexpr uint8_t kFieldColour = 0x47;
constexpr uint8_t kHeadColour = 0x43;
constexpr uint8_t kFootColour = 0x47;

constexpr const char* kTitle = "Record Entry/Update Screen";
constexpr const char* kInstructions =
    "Hit Tab and Shift+Tab to move.  Hit Ctrl+Enter to Save or Cancel.";

// A field of the screen and the record field it edits.
struct EntryField {
  const char* label;
  uint8_t label_width, column, row;
  EntryProcedure entry;
};

// Entry k - 1 describes field k, so a row moved here must be renumbered in ForEachRecordField too.
// City, State and Zip must stay adjacent in that order, because LookupZipField finds the first two
// by counting back from its own number.
constexpr EntryField kFields[] = {
    {"First:", 7, 3, 3, nullptr},       {"Last:", 6, 33, 3, nullptr},
    {"Company:", 9, 3, 4, nullptr},     {"Address1:", 10, 3, 5, nullptr},
    {"Address2:", 10, 3, 6, nullptr},   {"City:", 6, 3, 7, nullptr},
    {"State:", 7, 37, 7, nullptr},      {"Zip:", 5, 49, 7, LookupZipField},
    {"Country:", 9, 3, 8, PickCountry}, {"Phone 1:", 9, 3, 9, nullptr},
    {"Phone 2:", 9, 39, 9, nullptr},    {"Fax:", 5, 3, 10, nullptr},
    {"Note1:", 7, 3, 12, nullptr},      {"Note2:", 7, 3, 13, nullptr},
    {"Note3:", 7, 3, 14, nullptr},      {"Note4:", 7, 3, 15, nullptr},
    {"Birth date:", 12, 3, 17, nullptr}, {"Other date:", 12, 3, 18, nullptr},
};
constexpr int kFieldCount = 18;
// Checks the number of rows only; a wrong order still compiles.
static_assert(sizeof kFields / sizeof kFields[0] == kFieldCount);

// The record's fields in form order, each with its capacity, which is also the field's width.
template <typename Visit>
void ForEachRecordField(ContactRecord& r, Visit visit) {
  // The visitor has to be generic, since the members' types differ with their capacity.
  visit(1, r.First);     visit(2, r.Last);      visit(3, r.Company);   visit(4, r.Address1);
  visit(5, r.Address2);  visit(6, r.City);      visit(7, r.State);     visit(8, r.Zip);
  visit(9, r.Country);   visit(10, r.Phone1);   visit(11, r.Phone2);   visit(12, r.Fax);
  visit(13, r.Note1);    visit(14, r.Note2);    visit(15, r.Note3);    visit(16, r.Note4);
  visit(17, r.BirthDate); visit(18, r.OtherDate);
}

const char* const kHelpLines[] = {
    "Type in the information for the field you're on.",
    "Hit Enter to move to the next field.  You can also use",
    "Tab and Shift+Tab to change from field to field.",
    "Hit Ctrl+Enter to save the record, or Esc to cancel.",
    "The bar at the bottom contains some brief instructions for",
    "whatever your choices are at any point.",
    "",
    "For the City, State and Zip Code fields, just enter the",
    "Zip Code and the program will fill in the City and State",
    "for you.  If the Zip Code was not found, it will make a",
    "\"best quess\" and you can edit the City and State as needed.",
    "",
    "You can also hit the F2 key to dial the entry for Phone #1",
    "if you have a modem and have used the \"Setup\" screen.",
    "",
    "Press any key to exit Help.",
};
// The sixteen lines of kHelpLines fill rows 5 to 20; added lines need a taller box in
// ShowEntryHelp.
constexpr int kHelpFirstRow = 5;
constexpr const char* kHelpBar =
    "This bar contains helpful instructions.  Look to it for what to do next.";

// Field k gets a new value, shown at once in place of what its cells held.
void ShowFieldValue(int k, const std::string& value) {
  // EditContactRecord reads the same slot after the form ends, so a value set here reaches the
  // record.
  FormField(k).value = value.substr(0, 70);
  RedrawField(k);
}

}  // namespace

bool EditContactRecord(ContactRecord& record) {
  FormRecord.field_count = kFieldCount;
  // Must equal the highest number given to DefineText below.
  FormRecord.text_count = 5;
  if (ShortLength(record.ContactDate) == 0) SetShortText(record.ContactDate, TodayText());
  // Done before the texts are defined, because texts 1 and 3 are built from these two values. A
  // record that already has a number, even "0", takes none from the counter.
  if (ShortLength(record.RecordNo) == 0) SetShortText(record.RecordNo, NextRecordNumber());

  DefineText(1, "Contact Date: " + ShortText(record.ContactDate), 58, 2, kHeadColour);
  DefineText(2, RepeatChar(static_cast<char>(196), 80), 1, 11, kHeadColour);
  DefineText(3, "Record # " + ShortText(record.RecordNo), 2, 2, kHeadColour);
  DefineText(4, "F1 for Help", 2, 24, kFootColour);
  DefineText(5, "F2 to Dial", 70, 24, kFootColour);
  FormRecord.title = kTitle;
  FormRecord.instructions = kInstructions;
  ForEachRecordField(record, [](int k, const auto& value) {
    const EntryField& f = kFields[k - 1];
    // The first byte holds the length, so a five-character field has six bytes and gets width 5.
    const auto width = static_cast<uint8_t>(value.bytes.size() - 1);
    DefineActionField(k, f.label, ShortText(value), width, f.label_width, f.column, f.row,
                      kLabelColour, kFieldColour, f.entry);
  });

  const bool saved = RunForm();

  // Runs after a cancel as well, so the record may differ even when the result is false;
  // NewRecordCommand and EditListedRecord then store nothing.
  ForEachRecordField(record, [](int k, auto& value) { SetShortText(value, FormField(k).value); });
  return saved;
}

void LookupZipField() {
  const FieldDescriptor& field = *FormContext.field;
  std::string text;
  FormContext.exit_code =
      EditField(static_cast<uint8_t>(field.column + field.label_width), field.row,
                field.max_length, "", text);
  // Set ahead of the Esc test so that it holds on every way out.
  FormContext.skip = true;
  if (FormContext.exit_code == ExitEscape) return;
  FormContext.buffer = text;

  // Only the part before a dash is looked up: 12345-6789 searches for 12345, while the buffer
  // keeps the whole text. Text that is no integer stays in the buffer too, with City and State
  // untouched.
  const size_t dash = text.find('-');
  int32_t zip = 0;
  if (!IniParseInteger(dash == std::string::npos ? text : text.substr(0, dash), zip)) return;

  // On this form k is 8, so City is 6 and State is 7; a miss sets the number to 5, the field
  // before City.
  const int k = FormContext.field_number;
  // City and State are the two fields before the ZIP code; a form without them has none to fill.
  if (k < 3) return;
  std::string city, state;
  const bool found = LookupZip(zip, city, state);
  ShowFieldValue(k - 2, city);
  ShowFieldValue(k - 1, state);
  // A nearest match is a guess: the cursor goes on in City so that it can be put right.
  if (!found) FormContext.field_number = k - 3;
}

void ShowEntryHelp() {
  SaveScreen();
  CursorOff();
  ShowHelpBar(kHelpBar);
  DrawBox(5, 3, 62, 19, 0x27, 0x37, 0, 0, " Help ", "", "", BoxBand | BoxTitle | BoxShadow);
  CurrentAttribute = 0x27;
  int row = kHelpFirstRow;
  for (const char* line : kHelpLines) {
    MoveCursor(7, row++);
    WriteText(line);
  }
  // An extended key such as F1 arrives as a zero byte and then a scan code. The second read takes
  // that code, which would otherwise reach the form as typed input.
  if (ReadKeyByte() == 0) ReadKeyByte();
  CursorOn();
  RestoreScreen();
}

void AttachEntryHelp() { AttachHelpAction(ShowEntryHelp); }

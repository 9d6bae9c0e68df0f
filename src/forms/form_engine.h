#pragma once
// The form engine: labelled fields edited one at a time, fixed texts, and the Ok/Cancel bar.
// A screen fills the one shared form record, runs it, and reads the values back out.
#include <array>
#include <cstdint>
#include <string>

// Run when a field's turn comes while its value is empty; works through FormContext.
using EntryProcedure = void (*)();

struct FieldDescriptor {
  std::string label;   // at most 30 characters
  std::string value;   // at most 70 characters
  EntryProcedure entry = nullptr;
  uint8_t max_length = 0;   // width on the screen
  uint8_t label_width = 0;  // from the label's column to the field's first cell
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t label_colour = 0;
  uint8_t field_colour = 0;
};

struct StaticText {
  std::string text;  // at most 80 characters
  uint8_t column = 0;
  uint8_t row = 0;
  uint8_t colour = 0;
};

constexpr int kFormFields = 45;
constexpr int kFormTexts = 15;

struct SharedForm {
  std::array<FieldDescriptor, kFormFields> descriptors;  // field k is descriptors[k - 1]
  std::string title;         // at most 80 characters
  std::string instructions;  // at most 80 characters
  uint8_t field_count = 0;
  std::array<StaticText, kFormTexts> texts;  // text k is texts[k - 1]
  uint8_t text_count = 0;
};

// The shared form record every form fills in turn.
extern SharedForm FormRecord;

// What an entry procedure may see and change while its field has its turn.
struct FormContextData {
  FieldDescriptor* field = nullptr;  // the current field; a procedure may move its row and put it back
  int8_t exit_code = 0;              // set to ExitEscape before the procedure runs
  std::string buffer;                // the text the field is to receive (at most 255 characters)
  SharedForm* form = nullptr;        // for other fields' values
  int field_number = 0;              // decides where the cursor goes next
  bool skip = false;                 // set: the line editor is not run on this field
};
extern FormContextData FormContext;

// Field k (1-based) of the shared form record.
FieldDescriptor& FormField(int k);

// The label is cut to 30 characters, the value to 70.
void DefineField(int number, const std::string& label, const std::string& value,
                 uint8_t max_length, uint8_t label_width, uint8_t column, uint8_t row,
                 uint8_t label_colour, uint8_t field_colour);
void DefineActionField(int number, const std::string& label, const std::string& value,
                       uint8_t max_length, uint8_t label_width, uint8_t column, uint8_t row,
                       uint8_t label_colour, uint8_t field_colour, EntryProcedure entry);
// The text is cut to 80 characters.
void DefineText(int number, const std::string& text, uint8_t column, uint8_t row, uint8_t colour);

// Shows field k's cells anew: the dots of its width, its value over them.
void RedrawField(int k);

// True when the user chose Ok; false after Cancel, with the form record as it was at the start.
bool RunForm();

void ResetFormEngineForTest();

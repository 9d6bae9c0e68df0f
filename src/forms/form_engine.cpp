/*
 * Runs one form over the shared record: draws it, gives the fields their turns, then lets the
 * button bar decide. A screen must set field_count and text_count itself before RunForm, since the
 * Define functions fill a slot but leave the counts alone. EditFields alternates TakeTurn and
 * NextField until a field is left for the bar, and the answer of RunButtonBar ends the form or
 * starts the fields again. FormContext carries the exit code, text and field number between an
 * entry procedure, the line editor and these steps.
 */
#include "forms/form_engine.h"

#include "forms/field_editor.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

SharedForm FormRecord;
FormContextData FormContext;

namespace {

// Taken when a form starts and put back on Cancel.
SharedForm saved_form;

constexpr size_t kLabelMax = 30;
constexpr size_t kValueMax = 70;
constexpr size_t kTextMax = 80;
constexpr size_t kBufferMax = 255;
constexpr int kJumpField = 8;

constexpr uint8_t kFormAttribute = 0x47;
constexpr uint8_t kButtonAttribute = 0x74;
constexpr uint8_t kSelectedAttribute = 0x21;
constexpr uint8_t kShadowAttribute = 0x40;
constexpr uint8_t kDotChar = 249;
constexpr int kButtonRow = 23;
constexpr int kOkColumn = 20;
constexpr int kCancelColumn = 50;
constexpr const char* kOkFace = "    Ok    ";
constexpr const char* kCancelFace = "  Cancel  ";
constexpr const char* kOkSelected = ">   OK   <";
constexpr const char* kCancelSelected = "> CANCEL <";
constexpr const char* kBarHelp = "Use Tab to move from Ok to Cancel, or Esc to return to entry.";

// Values come from files and from the keyboard: every byte is put into its cell as a glyph,
// so a bell or a line end in a value cannot ring, move the cursor or scroll the form.
void WriteAt(int column, int row, uint8_t attribute, const std::string& text) {
  WriteCells(column, row, text, attribute);
}

// The field count a form may use: the record holds 45 descriptors whatever a screen set.
int FieldCount() { return FormRecord.field_count > kFormFields ? kFormFields : FormRecord.field_count; }
// Keeps the loop in DrawForm inside the texts array when text_count is set above 15.
int TextCount() { return FormRecord.text_count > kFormTexts ? kFormTexts : FormRecord.text_count; }

int FirstCell(const FieldDescriptor& field) { return field.column + field.label_width; }

// A value never shows or edits past its field's cells.
std::string FieldText(const FieldDescriptor& field) { return field.value.substr(0, field.max_length); }

void DrawForm() {
  CurrentAttribute = kFormAttribute;
  ClearScreen();
  ShowTitleBar(FormRecord.title);
  ShowHelpBar(FormRecord.instructions);
  for (int k = 1; k <= FieldCount(); ++k) {
    const FieldDescriptor& field = FormField(k);
    WriteAt(field.column, field.row, field.label_colour, field.label);
    RedrawField(k);
  }
  for (int t = 0; t < TextCount(); ++t) {
    const StaticText& text = FormRecord.texts[static_cast<size_t>(t)];
    WriteAt(text.column, text.row, text.colour, text.text);
  }
  const uint8_t saved = CurrentAttribute;
  CurrentAttribute = kButtonAttribute;
  DrawButton(kOkColumn, kButtonRow, 10, kShadowAttribute, kOkFace);
  DrawButton(kCancelColumn, kButtonRow, 10, kShadowAttribute, kCancelFace);
  CurrentAttribute = saved;
}

enum class BarStart { Ok, Cancel };
enum class BarChoice { Ok, Cancel, BackToFields };

BarChoice RunButtonBar(BarStart start) {
  CursorOff();
  ShowHelpBar(kBarHelp);
  bool ok = start == BarStart::Ok;
  BarChoice choice;
  for (;;) {
    if (ok) WriteAt(kOkColumn, kButtonRow, kSelectedAttribute, kOkSelected);
    else WriteAt(kCancelColumn, kButtonRow, kSelectedAttribute, kCancelSelected);
    const uint16_t key = ReadKeyCode();
    // The plain face goes back before the key is acted on, so moving to the other button never
    // leaves both highlighted. All four faces are 10 characters wide, so each covers the one it
    // replaces completely.
    if (ok) WriteAt(kOkColumn, kButtonRow, kButtonAttribute, kOkFace);
    else WriteAt(kCancelColumn, kButtonRow, kButtonAttribute, kCancelFace);
    if (key == KeyTab || key == KeyShiftTab || key == KeyLeft || key == KeyRight) {
      ok = !ok;
    } else if (key == KeyEnter || key == KeySpace) {
      choice = ok ? BarChoice::Ok : BarChoice::Cancel;
      break;
    } else if (key == KeyEsc) {
      choice = BarChoice::BackToFields;
      break;
    }
  }
  CursorOn();
  return choice;
}

// Gives field k its turn: the entry procedure when the field is empty, then the line editor.
// Answers how the field was left; the field's value and FormContext are updated.
int8_t TakeTurn(int k) {
  FieldDescriptor& field = FormField(k);
  // Kept so that Escape undoes the whole turn, including a value the entry procedure has just put
  // into an empty field.
  const std::string before = field.value;
  CurrentAttribute = field.field_colour;
  FormContext.field = &field;
  // A procedure that returns without setting a code counts as cancelled: its buffer is not taken
  // into the value, though the editor still runs unless skip is set.
  FormContext.exit_code = ExitEscape;
  FormContext.buffer.clear();
  FormContext.form = &FormRecord;
  FormContext.field_number = k;
  FormContext.skip = false;

  if (field.value.empty() && field.entry != nullptr) {
    field.entry();
    if (FormContext.buffer.size() > kBufferMax) FormContext.buffer.resize(kBufferMax);
    if (FormContext.exit_code != ExitEscape) field.value = FormContext.buffer.substr(0, kValueMax);
  }
  // ExitSave from the procedure goes to the bar without editing. With skip set, the procedure's
  // own exit code and buffer stand as the result, so skip with the code left at ExitEscape keeps
  // the old value and starts the bar on Cancel.
  if (!FormContext.skip && FormContext.exit_code != ExitSave) {
    CurrentAttribute = field.field_colour;
    std::string text;
    FormContext.exit_code = EditField(static_cast<uint8_t>(FirstCell(field)), field.row,
                                      field.max_length, FieldText(field), text);
    if (FormContext.exit_code != ExitEscape) FormContext.buffer = text;
  }
  if (FormContext.exit_code == ExitEscape) field.value = before;
  else field.value = FormContext.buffer.substr(0, kValueMax);
  return FormContext.exit_code;
}

// Where the cursor goes after field k was left with exit, from the current field number.
int NextField(int8_t exit) {
  // The number comes from FormContext, so an entry procedure can redirect the cursor by changing
  // it. Both ends wrap: with 12 fields, ExitNext from 12 gives 13 and then 1, and ExitPrevious
  // from 1 gives 0 and then 12. A jump in a form of fewer than 8 fields lands on 1.
  int k = FormContext.field_number;
  if (exit == ExitEnter || exit == ExitNext) ++k;
  else if (exit == ExitPrevious) --k;
  else if (exit == ExitJump) k = kJumpField;
  if (k > FieldCount()) k = 1;
  if (k < 1) k = FieldCount();
  return k;
}

// Edits fields from field 1 until one is left for the bar; says which button the bar starts on.
BarStart EditFields() {
  if (FieldCount() == 0) return BarStart::Ok;
  int k = 1;
  for (;;) {
    const int8_t exit = TakeTurn(k);
    if (exit == ExitEscape) return BarStart::Cancel;
    if (exit == ExitSave) return BarStart::Ok;
    // Enter on the last field ends the entry, while Tab or Down there wraps to field 1 through
    // NextField.
    if (exit == ExitEnter && FormContext.field_number == FieldCount()) return BarStart::Ok;
    k = NextField(exit);
  }
}

}  // namespace

// Numbers out of range are pulled to the nearest slot, 0 to 1 and 46 to 45, so the reference is
// always to a real descriptor.
FieldDescriptor& FormField(int k) {
  if (k < 1) k = 1;
  if (k > kFormFields) k = kFormFields;
  return FormRecord.descriptors[static_cast<size_t>(k - 1)];
}

void DefineActionField(int number, const std::string& label, const std::string& value,
                       uint8_t max_length, uint8_t label_width, uint8_t column, uint8_t row,
                       uint8_t label_colour, uint8_t field_colour, EntryProcedure entry) {
  // Checked before FormField is called, because its clamping would let a definition of field 46
  // overwrite field 45.
  if (number < 1 || number > kFormFields) return;
  FieldDescriptor& field = FormField(number);
  field.label = label.substr(0, kLabelMax);
  field.value = value.substr(0, kValueMax);
  field.entry = entry;
  field.max_length = max_length;
  field.label_width = label_width;
  field.column = column;
  field.row = row;
  field.label_colour = label_colour;
  field.field_colour = field_colour;
}

void DefineField(int number, const std::string& label, const std::string& value,
                 uint8_t max_length, uint8_t label_width, uint8_t column, uint8_t row,
                 uint8_t label_colour, uint8_t field_colour) {
  // The null procedure also clears one that an earlier form left in the same slot of the shared
  // record.
  DefineActionField(number, label, value, max_length, label_width, column, row, label_colour,
                    field_colour, nullptr);
}

void DefineText(int number, const std::string& text, uint8_t column, uint8_t row, uint8_t colour) {
  if (number < 1 || number > kFormTexts) return;
  StaticText& t = FormRecord.texts[static_cast<size_t>(number - 1)];
  t.text = text.substr(0, kTextMax);
  t.column = column;
  t.row = row;
  t.colour = colour;
}

void RedrawField(int k) {
  const FieldDescriptor& field = FormField(k);
  WriteAt(FirstCell(field), field.row, field.field_colour,
          RepeatChar(static_cast<char>(kDotChar), field.max_length));
  WriteAt(FirstCell(field), field.row, field.field_colour, FieldText(field));
}

bool RunForm() {
  // The copy is taken once, before the loop, so Cancel undoes every edit since RunForm was called,
  // even after several returns from the bar to the fields. The whole record goes back, with title,
  // texts and counts as well as values.
  saved_form = FormRecord;
  for (;;) {
    DrawForm();
    const BarStart start = EditFields();
    const BarChoice choice = RunButtonBar(start);
    if (choice == BarChoice::Ok) return true;
    if (choice == BarChoice::Cancel) {
      FormRecord = saved_form;
      return false;
    }
  }
}

void ResetFormEngineForTest() {
  FormRecord = SharedForm{};
  saved_form = SharedForm{};
  FormContext = FormContextData{};
}

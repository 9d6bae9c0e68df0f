#pragma once
// The one-line editor behind every text input. The text lives in the screen cells: the field
// is drawn, characters are moved about on the screen, and the text is read back from the cells
// when the field is left. Every cell after the text holds the filler.
#include <cstdint>
#include <string>

// How a field, a pick list or the ZIP field was left.
constexpr int8_t ExitEnter = 0;
constexpr int8_t ExitNext = 1;
constexpr int8_t ExitPrevious = -1;
constexpr int8_t ExitEscape = 27;
constexpr int8_t ExitSave = -10;
constexpr int8_t ExitJump = 5;

constexpr uint8_t kFillerChar = 176;

// Edits the field of width cells from (column, row) in CurrentAttribute, starting from
// initial (at most width characters). Returns the exit code; text receives the edited text
// for every exit but ExitEscape, which leaves text untouched.
int8_t EditField(uint8_t column, uint8_t row, uint8_t width, const std::string& initial,
                 std::string& text);

// The actions F1, F2 and F3 start from inside the editor, attached by their owners (the
// entry screen's help, the dialer). Each restores the screen exactly before it returns.
using EditorAction = void (*)();
void AttachHelpAction(EditorAction action);                  // F1
void AttachDialActions(EditorAction phone1, EditorAction phone2);  // F2, F3

void ResetFieldEditorForTest();

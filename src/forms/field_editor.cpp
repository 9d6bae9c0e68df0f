#include "forms/field_editor.h"

#include <algorithm>

#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace {

EditorAction help_action = nullptr;
EditorAction dial1_action = nullptr;
EditorAction dial2_action = nullptr;

// F2 and F3 work inside the dialer's own input box, so actions can open inside actions. Each
// level holds a saved screen; this many levels leave the screen stack room for the windows
// the innermost one opens.
constexpr int kMaxActionDepth = 8;
int action_depth = 0;

// The field being edited. Cells are numbered 0 to width - 1; the cursor runs from 0 to width,
// width being the position after the last cell, which only a full field reaches.
struct Field {
  int column;
  int row;
  int width;
  int cursor;
};

Cell CellOf(const Field& f, int i) { return ReadCell(f.column + i, f.row); }

void PutCell(const Field& f, int i, uint8_t character, uint8_t attribute) {
  // Straight into the cell: a control character typed into the field is shown as its glyph
  // and never acts as a line end or a bell.
  WriteCells(f.column + i, f.row, std::string(1, static_cast<char>(character)), attribute);
}

void PlaceCursor(const Field& f) {
  // After the last cell of a field that ends at column 80 there is no cell: the cursor then
  // waits on the last one.
  MoveCursor(std::min(f.column + f.cursor, 80), f.row);
}

int FirstFiller(const Field& f, int from) {
  for (int i = from; i < f.width; ++i)
    if (CellOf(f, i).character == kFillerChar) return i;
  return f.width;
}

// Cells from..width-1 move one place left, each with its colour; the last cell gets the filler.
void DeleteAt(const Field& f, int from) {
  if (from < 0 || from >= f.width) return;
  for (int i = from; i + 1 < f.width; ++i) {
    const Cell next = CellOf(f, i + 1);
    PutCell(f, i, next.character, next.attribute);
  }
  PutCell(f, f.width - 1, kFillerChar, CurrentAttribute);
}

// The cells from the cursor up to the second-last move one place right (the last one's
// character is lost) and the character goes in at the cursor.
void InsertAt(const Field& f, uint8_t character) {
  for (int i = f.width - 1; i > f.cursor; --i) {
    const Cell prev = CellOf(f, i - 1);
    PutCell(f, i, prev.character, prev.attribute);
  }
  PutCell(f, f.cursor, character, CurrentAttribute);
}

void RunAction(EditorAction action) {
  if (action == nullptr) return;
  if (action_depth >= kMaxActionDepth) {
    Click();
    return;
  }
  const uint8_t attribute = CurrentAttribute;
  ++action_depth;
  action();
  --action_depth;
  CurrentAttribute = attribute;
}

// The text up to the first filler cell; the rest of the field is blanked.
std::string ReadBack(const Field& f) {
  std::string text;
  int i = 0;
  for (; i < f.width; ++i) {
    const Cell cell = CellOf(f, i);
    if (cell.character == kFillerChar) break;
    text += static_cast<char>(cell.character);
  }
  for (; i < f.width; ++i) PutCell(f, i, ' ', CurrentAttribute);
  return text;
}

bool IsCharacter(uint16_t key) { return (key & 0xFF00) == 0xFF00; }

}  // namespace

int8_t EditField(uint8_t column, uint8_t row, uint8_t width, const std::string& initial,
                 std::string& text) {
  Field f{column, row, width, 0};
  // A field must fit on its row; one that does not is cut at the screen's edge, so nothing
  // typed can land outside it.
  if (column < 1 || column > 80 || row < 1 || row > 25)
    f.width = 0;
  else
    f.width = std::min<int>(width, 81 - column);

  const std::string start = initial.substr(0, static_cast<size_t>(f.width));
  for (int i = 0; i < f.width; ++i)
    PutCell(f, i, i < static_cast<int>(start.size()) ? static_cast<uint8_t>(start[i]) : kFillerChar,
            CurrentAttribute);
  f.cursor = static_cast<int>(start.size());

  int8_t exit_code;
  for (;;) {
    PlaceCursor(f);
    const uint16_t key = ReadKeyCode();
    bool leave = true;
    switch (key) {
      case KeyEnter: Click(); exit_code = ExitEnter; break;
      case KeyTab: Click(); exit_code = ExitNext; break;
      case KeyEsc: Click(); exit_code = ExitEscape; break;
      case KeyCtrlEnter: Click(); exit_code = ExitSave; break;
      case KeyCtrlZ: Click(); exit_code = ExitJump; break;
      case KeyShiftTab: Click(); exit_code = ExitPrevious; break;
      case KeyUp: exit_code = ExitPrevious; break;
      case KeyDown: exit_code = ExitNext; break;
      default: leave = false; break;
    }
    if (leave) break;

    switch (key) {
      case KeyHome: f.cursor = 0; break;
      case KeyEnd: f.cursor = FirstFiller(f, f.cursor); break;
      case KeyLeft:
        if (f.cursor == 0)
          Click();
        else
          --f.cursor;
        break;
      case KeyRight:
        if (f.cursor >= f.width) break;
        if (CellOf(f, f.cursor).character == kFillerChar)
          Click();
        else
          ++f.cursor;
        break;
      case KeyBackspace:
        if (f.cursor == 0) break;
        --f.cursor;
        DeleteAt(f, f.cursor);
        break;
      case KeyDel:
        // After the last cell of a full field, Del takes the last character.
        DeleteAt(f, std::min(f.cursor, f.width - 1));
        break;
      case KeyF1: RunAction(help_action); break;
      case KeyF2: RunAction(dial1_action); break;
      case KeyF3: RunAction(dial2_action); break;
      default:
        // Extended keys the editor has no action for are ignored; only a character is typed.
        if (!IsCharacter(key)) break;
        if (f.cursor >= f.width) {
          Click();
          break;
        }
        InsertAt(f, static_cast<uint8_t>(key & 0xFF));
        ++f.cursor;
        break;
    }
  }

  if (exit_code != ExitEscape) text = ReadBack(f);
  PlaceCursor(f);
  return exit_code;
}

void AttachHelpAction(EditorAction action) { help_action = action; }

void AttachDialActions(EditorAction phone1, EditorAction phone2) {
  dial1_action = phone1;
  dial2_action = phone2;
}

void ResetFieldEditorForTest() {
  help_action = nullptr;
  dial1_action = nullptr;
  dial2_action = nullptr;
  action_depth = 0;
}

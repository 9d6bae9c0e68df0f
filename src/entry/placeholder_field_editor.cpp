// Placeholder so the layers above link while this module is being written.
#include "entry/field_editor.h"

int8_t EditField(uint8_t, uint8_t, uint8_t, const std::string& initial, std::string& text) {
  text = initial;
  return ExitEnter;
}
void AttachHelpAction(EditorAction) {}
void AttachDialActions(EditorAction, EditorAction) {}
void ResetFieldEditorForTest() {}

// Placeholders so the layers above link while the record entry layer is being written.
// Each is replaced by its real module.
#include "entry/field_editor.h"
#include "entry/form_engine.h"
#include "entry/pick_lists.h"
#include "entry/prompts.h"
#include "entry/record_entry.h"

// Returns at once without reading a key: text becomes a copy of initial and the exit code is
// ExitEnter, so a caller goes on as if the starting value had been accepted.
int8_t EditField(uint8_t, uint8_t, uint8_t, const std::string& initial, std::string& text) {
  text = initial;
  return ExitEnter;
}
void AttachHelpAction(EditorAction) {}
void AttachDialActions(EditorAction, EditorAction) {}
void ResetFieldEditorForTest() {}

SharedForm FormRecord;
FormContextData FormContext;
// Fields count from 1, so field 1 is descriptors[0]. The index is not checked: k must be at least
// 1.
FieldDescriptor& FormField(int k) { return FormRecord.descriptors[k - 1]; }
void DefineField(int, const std::string&, const std::string&, uint8_t, uint8_t, uint8_t, uint8_t,
                 uint8_t, uint8_t) {}
void DefineActionField(int, const std::string&, const std::string&, uint8_t, uint8_t, uint8_t,
                       uint8_t, uint8_t, uint8_t, EntryProcedure) {}
void DefineText(int, const std::string&, uint8_t, uint8_t, uint8_t) {}
// Ends at once with false and leaves FormRecord as the caller filled it.
bool RunForm() { return false; }
void ResetFormEngineForTest() {}

const PickList CountryList{};
const PickList ComPortList{};
void PickFromList(const PickList&, const FieldDescriptor&) {}
void PickCountry() {}
void PickComPort() {}

bool AskYesNo(uint8_t, uint8_t, const std::string&) { return false; }
std::string InputBox(uint8_t, uint8_t, const std::string&) { return {}; }
// Hands the starting text back unchanged, whereas InputBox gives an empty string.
std::string InputBoxWide(uint8_t, uint8_t, const std::string& initial, const std::string&) {
  return initial;
}

bool EditContactRecord(ContactRecord&) { return false; }
// A fixed text, so the result does not depend on the clock.
std::string TodayText() { return "01/01/00"; }
void LookupZipField() {}
void ShowEntryHelp() {}
void AttachEntryHelp() {}

// Placeholder so the layers above link while this module is being written.
#include "entry/form_engine.h"

SharedForm FormRecord;
FormContextData FormContext;
FieldDescriptor& FormField(int k) { return FormRecord.descriptors[k - 1]; }
void DefineField(int, const std::string&, const std::string&, uint8_t, uint8_t, uint8_t, uint8_t,
                 uint8_t, uint8_t) {}
void DefineActionField(int, const std::string&, const std::string&, uint8_t, uint8_t, uint8_t,
                       uint8_t, uint8_t, uint8_t, EntryProcedure) {}
void DefineText(int, const std::string&, uint8_t, uint8_t, uint8_t) {}
bool RunForm() { return false; }
void ResetFormEngineForTest() {}

// Placeholder so the layers above link while this module is being written.
#include "entry/pick_lists.h"

const PickList CountryList{};
const PickList ComPortList{};
void PickFromList(const PickList&, const FieldDescriptor&) {}
void PickCountry() {}
void PickComPort() {}

#pragma once
// Pick lists: a framed list that drops down under a form field. Both are entry procedures of
// the form engine and answer through FormContext.
#include <array>
#include <cstdint>
#include <string>

#include "forms/form_engine.h"

struct PickList {
  uint8_t count;                       // 5 to 25
  std::array<std::string, 25> items;   // each at most 20 characters
};

extern const PickList CountryList;
extern const PickList ComPortList;

// Sets FormContext's exit code and buffer from the key that closed the list.
void PickFromList(const PickList& list, const FieldDescriptor& field);

// The Country field's list; "(none)" gives an empty buffer.
void PickCountry();
// The setup screen's COM port list, one row higher; sets field 2 (the base address) from
// the chosen port.
void PickComPort();

#include "forms/pick_lists.h"

#include <algorithm>

#include "forms/field_editor.h"
#include "platform/serial_ports.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

const PickList CountryList{11,
                           {"(none)", "USA", "Canada", "England", "Mexico", "Japan", "Germany",
                            "Switzerland", "France", "Belgium", "Italy"}};

const PickList ComPortList{5, {"none", "COM1", "COM2", "COM3", "COM4"}};

namespace {

constexpr int kRowsShown = 5;
constexpr const char* kPickHelp =
    "Use the \x18\x19 keys to choose, and hit Enter.  Hit Tab for manual entry.";

// The base address the setup takes for the port picked from the COM port list: "N/A" for
// none, the standard address of COM1 to COM4 as "$" and four hexadecimal digits in capitals,
// empty for anything the list does not hold.
std::string PortAddressText(const std::string& port) {
  if (port == ComPortList.items[0]) return "N/A";
  for (int k = 1; k <= kSerialPorts; ++k) {
    if (port != ComPortList.items[static_cast<size_t>(k)]) continue;
    const uint16_t address = StandardSerialPortAddress(k);
    std::string text = "$";
    for (int shift = 12; shift >= 0; shift -= 4)
      text += "0123456789ABCDEF"[(address >> shift) & 0xF];
    return text;
  }
  return "";
}

std::string Framed(char left, const std::string& middle, char right) {
  return std::string(1, left) + middle + std::string(1, right);
}

}  // namespace

void PickFromList(const PickList& list, const FieldDescriptor& field) {
  const int c = field.column + field.label_width;
  const int r = field.row;
  const int w = field.max_length;
  const uint8_t a = field.field_colour;
  const uint8_t highlight = SwapNibbles(a);
  const int count = std::min<int>(list.count, static_cast<int>(list.items.size()));
  const auto item = [&](int k) {  // item k, 1-based, made w characters long
    return PadRight(k >= 1 && k <= count ? list.items[static_cast<size_t>(k - 1)] : "", w);
  };

  SaveScreen();
  CursorOff();
  ShowHelpBar(kPickHelp);

  const std::string line = RepeatChar(static_cast<char>(196), w);
  WriteCells(c - 1, r + 1, Framed(static_cast<char>(218), line, static_cast<char>(191)), a);
  for (int k = 1; k <= kRowsShown; ++k)
    WriteCells(c - 1, r + 1 + k, Framed(static_cast<char>(179), item(k), static_cast<char>(179)),
               a);
  WriteCells(c - 1, r + 7, Framed(static_cast<char>(192), line, static_cast<char>(217)), a);
  if (count >= 1) WriteCells(c, r + 2, item(1), highlight);
  FormContext.buffer.clear();

  // Short lists keep every item in view; the selection never passes the last item.
  const int last_top = std::max(1, count - (kRowsShown - 1));
  const int last_row = std::clamp(count, 1, kRowsShown);
  int top = 1;
  int selected = 1;
  for (;;) {
    const uint16_t key = ReadKeyCode();
    const int chosen = top + selected - 1;
    const std::string chosen_text =
        chosen <= count ? list.items[static_cast<size_t>(chosen - 1)] : std::string();
    bool closed = true;
    switch (key) {
      case KeyEnter:
        FormContext.exit_code = ExitEnter;
        FormContext.buffer = chosen_text;
        break;
      case KeyEsc:
      case KeyTab:
      case KeyShiftTab:
        FormContext.exit_code = ExitEscape;
        FormContext.buffer = chosen_text;
        break;
      case KeyCtrlEnter:
        FormContext.exit_code = ExitSave;
        FormContext.buffer.clear();
        break;
      default:
        closed = false;
        break;
    }
    if (closed) break;

    switch (key) {
      case KeyUp:
        if (selected > 1)
          --selected;
        else
          top = std::max(1, top - 1);
        break;
      case KeyDown:
        if (selected < count) {
          if (selected < kRowsShown)
            ++selected;
          else
            top = std::min(last_top, top + 1);
        }
        break;
      case KeyPgDn:
        top = std::min(last_top, top + kRowsShown);
        selected = last_row;
        break;
      case KeyPgUp:
        top = std::max(1, top - kRowsShown);
        selected = 1;
        break;
      case KeyHome:
        top = 1;
        selected = 1;
        break;
      case KeyEnd:
        top = last_top;
        selected = last_row;
        break;
      default:
        break;
    }
    for (int k = 1; k <= kRowsShown && top + k - 1 <= count; ++k)
      WriteCells(c, r + 1 + k, item(top + k - 1), k == selected ? highlight : a);
  }

  CurrentAttribute = a;
  RestoreScreen();
  CursorOn();
}

void PickCountry() {
  if (FormContext.field == nullptr) return;
  PickFromList(CountryList, *FormContext.field);
  if (FormContext.buffer == "(none)") FormContext.buffer.clear();
}

void PickComPort() {
  if (FormContext.field == nullptr) return;
  FieldDescriptor& field = *FormContext.field;
  // The setup screen's notes sit under the port field, so its list opens one row higher.
  --field.row;
  PickFromList(ComPortList, field);
  ++field.row;

  SharedForm& form = FormContext.form != nullptr ? *FormContext.form : FormRecord;
  const std::string address = PortAddressText(FormContext.buffer);
  if (!address.empty()) form.descriptors[1].value = address;
}

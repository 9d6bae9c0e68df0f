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

// The count must match the number of names given: an item beyond it can never be reached. The
// extern declaration in the header is what lets other modules link to this const object.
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
    // Item 0 is "none", so index k is also the port number.
    if (port != ComPortList.items[static_cast<size_t>(k)]) continue;
    const uint16_t address = StandardSerialPortAddress(k);
    std::string text = "$";
    // Takes four bits at a time from the top, keeping leading zeros: 0x03F8 becomes "$03F8".
    for (int shift = 12; shift >= 0; shift -= 4)
      text += "0123456789ABCDEF"[(address >> shift) & 0xF];
    return text;
  }
  return "";
}

std::string Framed(char left, const std::string& middle, char right) {
  return std::string(1, left) + middle + std::string(1, right);
}

// The list as it opens under its field: its items w characters wide in the field's colour,
// the selected one in the colour's nibbles swapped.
struct PickBox {
  const PickList& list;
  int column, row, width;
  uint8_t colour, highlight;
  int count;
  PickBox(const PickList& l, const FieldDescriptor& field)
      : list(l),
        column(field.column + field.label_width),
        row(field.row),
        width(field.max_length),
        colour(field.field_colour),
        highlight(SwapNibbles(field.field_colour)),
        count(std::min<int>(l.count, static_cast<int>(l.items.size()))) {}
  // Item k, 1-based, made width characters long.
  std::string Item(int k) const {
    return PadRight(k >= 1 && k <= count ? list.items[static_cast<size_t>(k - 1)] : "", width);
  }
  // The frame one row under the field, the first items in it, the first selected.
  void Open() const {
    const std::string line = RepeatChar(static_cast<char>(196), width);
    WriteCells(column - 1, row + 1, Framed(static_cast<char>(218), line, static_cast<char>(191)), colour);
    for (int k = 1; k <= kRowsShown; ++k)
      WriteCells(column - 1, row + 1 + k, Framed(static_cast<char>(179), Item(k), static_cast<char>(179)), colour);
    WriteCells(column - 1, row + 7, Framed(static_cast<char>(192), line, static_cast<char>(217)), colour);
    if (count >= 1) WriteCells(column, row + 2, Item(1), highlight);
  }
  // The items from top in view, the selected row (1 to kRowsShown) highlighted.
  void Show(int top, int selected) const {
    for (int k = 1; k <= kRowsShown && top + k - 1 <= count; ++k)
      WriteCells(column, row + 1 + k, Item(top + k - 1), k == selected ? highlight : colour);
  }
};

// Whether key closes the list; if so, how the form goes on and with what text (chosen, the
// item selected, or none).
bool ClosesPick(uint16_t key, const std::string& chosen) {
  switch (key) {
    case KeyEnter:
      FormContext.exit_code = ExitEnter;
      FormContext.buffer = chosen;
      return true;
    case KeyEsc:
    case KeyTab:
    case KeyShiftTab:
      FormContext.exit_code = ExitEscape;
      FormContext.buffer = chosen;
      return true;
    case KeyCtrlEnter:
      FormContext.exit_code = ExitSave;
      FormContext.buffer.clear();
      return true;
    default:
      return false;
  }
}

// The view moved by key: top is the item at the first row, selected the row. Short lists keep
// every item in view; the selection never passes the last item.
void MovePick(uint16_t key, int count, int& top, int& selected) {
  const int last_top = std::max(1, count - (kRowsShown - 1));
  const int last_row = std::clamp(count, 1, kRowsShown);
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
}

}  // namespace

void PickFromList(const PickList& list, const FieldDescriptor& field) {
  const PickBox box(list, field);
  SaveScreen();
  CursorOff();
  ShowHelpBar(kPickHelp);
  box.Open();
  FormContext.buffer.clear();

  int top = 1;
  int selected = 1;
  for (;;) {
    const uint16_t key = ReadKeyCode();
    const int chosen = top + selected - 1;
    if (ClosesPick(key, chosen <= box.count ? list.items[static_cast<size_t>(chosen - 1)] : std::string())) break;
    MovePick(key, box.count, top, selected);
    box.Show(top, selected);
  }

  CurrentAttribute = box.colour;
  RestoreScreen();
  CursorOn();
}

void PickCountry() {
  if (FormContext.field == nullptr) return;
  PickFromList(CountryList, *FormContext.field);
  // Stored as an empty value, so the list opens again at the field's next turn.
  if (FormContext.buffer == "(none)") FormContext.buffer.clear();
}

void PickComPort() {
  if (FormContext.field == nullptr) return;
  FieldDescriptor& field = *FormContext.field;
  // The setup screen's notes sit under the port field, so its list opens one row higher.
  --field.row;
  PickFromList(ComPortList, field);
  // PickFromList read the row through the same descriptor; it must be back before the line editor
  // runs on this field.
  ++field.row;

  SharedForm& form = FormContext.form != nullptr ? *FormContext.form : FormRecord;
  const std::string address = PortAddressText(FormContext.buffer);
  // Ctrl+Enter leaves the buffer empty, which gives no address, and field 2 then keeps its value.
  if (!address.empty()) form.descriptors[1].value = address;
}

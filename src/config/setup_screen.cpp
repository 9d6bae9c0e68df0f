/*
 * Shows the modem port and its base address in a two-field form and stores what the user enters.
 * RunSetupScreen reads the settings, fills the shared FormRecord, runs the form and then writes
 * each usable entry on its own. ComPortText and ComPortSetting translate between the stored number
 * and the text on the screen.
 */
#include "config/setup_screen.h"

#include "config/ini_file.h"
#include "forms/form_engine.h"
#include "forms/pick_lists.h"
#include "text/text_helpers.h"

namespace {

constexpr uint8_t kLabelColour = 0x4F;
constexpr uint8_t kFieldColour = 0x47;
constexpr uint8_t kNoteColour = 0x43;
constexpr int kPortField = 1;
constexpr int kAddressField = 2;
constexpr uint8_t kPortTextColumn = 21;
constexpr uint8_t kAddressTextColumn = 26;

}  // namespace

// The -1 that IniReadInteger gives for a missing or malformed setting is shown as "None".
std::string ComPortText(int32_t comport) {
  const std::string text = "COM" + NumberText(comport);
  return text == "COM-1" ? "None" : text;
}

// Only "none" and "COM1" to "COM4" are recognised, in exactly that spelling. Other text, an empty
// entry included, gives -1, which makes RunSetupScreen keep the stored port.
int32_t ComPortSetting(const std::string& port_text) {
  if (port_text == "none") return 0;
  for (int32_t k = 1; k <= 4; ++k)
    if (port_text == "COM" + NumberText(k)) return k;
  return -1;
}

void RunSetupScreen() {
  const int32_t comport = IniReadInteger("comport", kIniFileName);
  const std::string base_address = IniReadString("baseaddress", kIniFileName);

  // These counts match the definitions below; adding a text or field means raising them too.
  FormRecord.field_count = 2;
  FormRecord.text_count = 6;
  FormRecord.title = "Setup Screen";
  FormRecord.instructions =
      "Hit Tab and Shift+Tab to move.  Hit Ctrl+Enter to Save or Esc to Cancel.";
  DefineText(1, RepeatChar(static_cast<char>(196), 80), 1, 9, kNoteColour);
  DefineText(2, "Notes:", 3, 10, kNoteColour);
  DefineText(3, "- If you don't have a modem, choose \"none\" for COM port.", 3, 13, kNoteColour);
  DefineText(4, "- If you don't know your COM port base address, use the default (hit Enter).",
             3, 14, kNoteColour);
  DefineText(5, ComPortText(comport), kPortTextColumn, 5, kFieldColour);
  DefineText(6, base_address, kAddressTextColumn, 7, kFieldColour);
  DefineActionField(kPortField, "COM (modem) port:", "", 4, 18, 3, 5, kLabelColour, kFieldColour,
                    PickComPort);
  DefineField(kAddressField, "COM port base address:", "", 5, 23, 3, 7, kLabelColour,
              kFieldColour);

  // A form that returns false leaves the settings file untouched.
  if (!RunForm()) return;
  const std::string port_text = FormField(kPortField).value;
  const std::string address_text = UpperCase(FormField(kAddressField).value);
  if (!address_text.empty()) IniWriteString("baseaddress", address_text, kIniFileName);
  const int32_t setting = ComPortSetting(port_text);
  if (setting >= 0) IniWriteInteger("comport", setting, kIniFileName);
}

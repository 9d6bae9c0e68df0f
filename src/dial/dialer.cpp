/*
 * Places a call and puts the screen back on each way out. DialNumber first offers the number to
 * DialByCommand; only when that declines are the modem settings read and checked, the number
 * confirmed and the port opened. The checks come first because the address conversion takes its
 * digits as valid. F2 and F3 reach it through two wrappers without arguments.
 */
#include "dial/dialer.h"

#include "config/ini_file.h"
#include "dial/com_ports.h"
#include "dial/dial_boxes.h"
#include "dial/dial_command.h"
#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "screen/bars.h"
#include "screen/message_boxes.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

constexpr int kPhone1Field = 10;
constexpr int kPhone2Field = 11;

constexpr const char* kNoModem =
    "Your modem information was not found.~Choose \"Setup\" to define where your~"
    "modem is located.";

// 'A' is 65, so 65 - 55 = 10. Small letters would come out wrong; UsableBaseAddress turns them
// away beforehand.
int HexDigitValue(char c) { return c > '9' ? c - 55 : c - 48; }

// "$03F8" gives 0 * 4096 + 3 * 256 + 15 * 16 + 8 = 1016.
uint16_t BaseAddressValue(const std::string& text) {
  return static_cast<uint16_t>(HexDigitValue(text[1]) * 4096 + HexDigitValue(text[2]) * 256 +
                               HexDigitValue(text[3]) * 16 + HexDigitValue(text[4]));
}

// Dials the value in the form record, so text still being edited in the field's cells is not used
// until the field is left.
void DialPhone1() { DialNumber(FormField(kPhone1Field).value); }
void DialPhone2() { DialNumber(FormField(kPhone2Field).value); }

}  // namespace

// The tests run upwards and the later ones can only lower the port: with 4 configured and entries
// 2 and 3 empty, port becomes 2 and the test for 3 leaves it.
uint8_t ChooseComPort(uint8_t configured) {
  uint8_t port = configured;
  if (SerialPortEntry(1) == 0) port = 1;
  if (SerialPortEntry(2) == 0 && port > 2) port = 2;
  if (SerialPortEntry(3) == 0 && port > 3) port = 3;
  return port;
}

bool UsableBaseAddress(const std::string& text) {
  if (text.size() < 5) return false;
  for (size_t i = 1; i <= 4; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void DialNumber(const std::string& number) {
  SaveScreen();
  FillBackground();
  ShowTitleBar("Dialing");
  if (DialByCommand(number)) {
    RestoreScreen();
    return;
  }
  uint8_t port = static_cast<uint8_t>(IniReadInteger("comport", kIniFileName));
  const std::string address_text = IniReadString("baseaddress", kIniFileName);
  if (port == 0 || port > kSerialPorts || !UsableBaseAddress(address_text)) {
    ShowHelpBar("Press any key to continue.");
    MessageBox(5, 5, 0, kNoModem);
    RestoreScreen();
    return;
  }

  const std::string dial_text = AskNumberToDial(number);
  if (dial_text.empty()) {
    RestoreScreen();
    return;
  }
  port = ChooseComPort(port);
  if (address_text[0] != '$') {
    RestoreScreen();
    return;
  }
  const uint16_t address = BaseAddressValue(address_text);
  SetSerialPortEntry(port, address);
  ShowHelpBar("Dialing: \"" + dial_text + "\" on COM" + NumberText(port) +
              ", Base Address: " + address_text + " (" + NumberText(address) + ").");

  SerialDevice modem;
  OpenComDevice(modem, port);
  SerialWriteLine(modem, "ATDT" + dial_text);
  ShowPickUpPhone();
  // Hanging up leaves the call on the handset.
  SerialWriteLine(modem, "ATH0");
  SerialClose(modem);
  RestoreScreen();
}

void AttachDialer() { AttachDialActions(DialPhone1, DialPhone2); }

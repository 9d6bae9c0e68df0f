#pragma once
// The setup screen: where the modem is, as the COM port and its base I/O address, stored as
// comport and baseaddress in qvl.ini for the dialer.
#include <cstdint>
#include <string>

void RunSetupScreen();

// The comport value a chosen port text stores: "COM1" to "COM4" give 1 to 4, "none" 0; any
// other text (typed in another form, empty) stores nothing and gives -1.
int32_t ComPortSetting(const std::string& port_text);
// The stored port as the screen shows it: "COM2", "COM0", and "None" without a setting.
std::string ComPortText(int32_t comport);

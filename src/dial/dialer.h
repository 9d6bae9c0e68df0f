#pragma once
// The modem dialer: sends a contact's number to a Hayes modem on the configured COM port,
// tells the user to pick up the handset, and hangs the modem up when told dialing is over.
#include <cstdint>
#include <string>

// Offers "1 " + number for editing, then dials it: through DIALCOMMAND when it is set,
// otherwise on the modem. The serial-port table entry of the port used keeps the configured
// base address for the rest of the run.
void DialNumber(const std::string& number);

// The port actually dialed for the configured one: the lowest port without an address in the
// serial-port table, where that is lower.
uint8_t ChooseComPort(uint8_t configured);
// A base address the dialer can use: "$" and four hexadecimal digits in capitals (only the
// 2nd to 5th characters are examined here; the "$" is checked once the number is confirmed).
bool UsableBaseAddress(const std::string& text);

// Attaches the dialer to the line editor's F2 (Phone 1) and F3 (Phone 2).
void AttachDialer();

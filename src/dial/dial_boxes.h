#pragma once
// The boxes of the dialer's screen that both ways of dialing show, the modem and a dial
// command: the number to dial, and "Pick up phone...".
#include <string>

// The number box: "1 " + number offered for editing; the dial text, empty after Esc.
std::string AskNumberToDial(const std::string& number);
// "Pick up phone...", until a key.
void ShowPickUpPhone();
// The dial text as it may reach the modem: no control characters.
std::string DialableText(const std::string& text);

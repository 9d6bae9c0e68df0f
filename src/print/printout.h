#pragma once
// The address book printout: every record of the current book as a block of labelled lines,
// three blocks to a page, sent to printer 1, printer 2 or a file; and the printer choice box
// it asks with.
#include <cstdint>
#include <string>

#include "db/contact_record.h"
#include "platform/printer_device.h"

// The main menu's "Print an Address Book".
void PrintAddressBook();

// A box of three buttons with its top-left corner at (x, y). Returns the chosen button's key
// in upper case (the 4th character of the first two captions, the 1st of the third) or Esc.
char PrinterChoiceBox(uint8_t x, uint8_t y, const std::string& prompt, const std::string& help,
                      const std::string& caption1, const std::string& caption2,
                      const std::string& caption3);

// The block of one record, every line ended by CR LF, appended to out; the fields' text in
// charset, the layout's the same in both.
void AppendPrintBlock(std::string& out, const ContactRecord& record,
                      PrintCharset charset = PrintCharset::Cp437);

// How printer 1 or 2 is reached: its setting LPT1 or LPT2; empty for the system's print queue.
std::string PrinterRoute(int printer);

#pragma once
// The main menu's record commands: enter a new contact, view and edit one, delete one.
#include <string>

void NewRecordCommand();
void ViewEditCommand();
void DeleteRecordCommand();

// Opens the record of a list line in the entry screen and stores it when the user saves:
// under its own number, or, when the number is not on file, as a new record.
void EditListedRecord(const std::string& line);

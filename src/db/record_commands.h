#pragma once
// The main menu's record commands: enter a new contact, view and edit one, delete one.

void NewRecordCommand();
void ViewEditCommand();
void DeleteRecordCommand();

#pragma once
// The main menu: the hub of the program, and its hot-key menu box.
#include <string>
#include <vector>

// A command of the menu, attached at start-up by the module that owns it.
using MenuCommand = void (*)();
void AttachMenuCommand(char hot_key, MenuCommand command);

// Runs until Esc is pressed in the menu.
void MainMenu();

// The menu box at (column, row); the chosen hot key in upper case, or 0 for Esc.
char HotKeyMenu(int column, int row, const std::vector<std::string>& entries);

struct HotKeySplit {
  std::string before;
  char key;
  std::string after;
};
HotKeySplit SplitHotKey(const std::string& item);

// The record count as the title bar shows it: four digits at least, " Records " and a bar.
std::string RecordCountText(int32_t count);

void ResetMainMenuForTest();

/*
 * Runs the main screen as a loop: MainMenu draws it, HotKeyMenu waits for a key, and the command
 * attached to that key is called before the screen is drawn afresh. Commands sit in one table
 * indexed by the upper-case hot key; AttachMenuCommand fills it and has to run before MainMenu for
 * a choice to have any effect. Esc comes back as 0 and ends the loop.
 */
#include "app/main_menu.h"

#include <array>

#include "db/book_state.h"
#include "db/contact_record.h"
#include "screen/bars.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "text/text_helpers.h"

namespace {

// "&" marks the next letter as the hot key and "~" stands for a separator line. A hot key changed
// here must be changed where its command is attached too, and two entries cannot share a letter.
const std::vector<std::string> kMenuEntries = {
    "Enter &New Names",
    "View and &Edit Names",
    "De&lete a Name",
    "&Search for Names",
    "~",
    "Look Up &Area and Zip Codes",
    "Switch to another &Database",
    "&Print an Address Book",
    "Display a &Calendar",
    "~",
    "Set&up QVL",
};

constexpr uint8_t kSeparatorMarker = 255;
constexpr const char* kMenuHelp = "Hit the highlighted key of your choice, or Esc to quit.";

std::array<MenuCommand, 256> commands{};

// The colour follows from the title's length alone, so rewording a title can change it.
uint8_t TitleAttribute(const std::string& title) {
  if (title.size() == 17) return 0x21;
  if (title.size() == 15) return 0x24;
  return 0x27;
}

void WriteAt(int column, int row, uint8_t attribute, const std::string& text) {
  MoveCursor(column, row);
  CurrentAttribute = attribute;
  WriteText(text);
}

void DrawMainScreen() {
  FillBackground();
  const int32_t count = RecordCount();
  ShowTitleBar("Quorvel - Version 1.0");
  const uint8_t title_attribute = CurrentAttribute;
  // The count takes its colour from a cell of the bar just drawn, so ShowTitleBar has to come
  // first.
  CurrentAttribute = ReadCell(2, 1).attribute;
  WriteText(RecordCountText(count));
  DrawBox(47, 6, 30, 5, 0x27, 0x47, 0x43, 0x05, "", "", "", BoxTitle | BoxShadow | BoxBand);
  WriteAt(54, 7, 0x24, "Current Database");
  WriteAt(54, 8, 0x23, RepeatChar(static_cast<char>(196), 16));
  WriteAt(53, 9, TitleAttribute(CurrentBookTitle), CurrentBookTitle);
  CurrentAttribute = title_attribute;
}

}  // namespace

void AttachMenuCommand(char hot_key, MenuCommand command) {
  // The cast keeps characters above 127 from becoming a negative index where char is signed.
  // Attaching to a key again replaces its earlier command.
  commands[static_cast<uint8_t>(UpperChar(hot_key))] = command;
}

std::string RecordCountText(int32_t count) {
  // Pads to four digits, so 7 shows as 0007 and 42 as 0042, while 12345 keeps all five.
  std::string digits = NumberText(count);
  if (count < 10) digits = "000" + digits;
  else if (count < 100) digits = "00" + digits;
  else if (count < 1000) digits = "0" + digits;
  return digits + " Records " + static_cast<char>(179);
}

// "De&lete a Name" splits into "De", 'l' and "ete a Name". Without an "&", or with one at the very
// end, the key is a space, which HotKeyMenu would accept from the space bar.
HotKeySplit SplitHotKey(const std::string& item) {
  size_t amp = item.find('&');
  if (amp == std::string::npos) return {item, ' ', ""};
  HotKeySplit split{item.substr(0, amp), ' ', ""};
  if (amp + 1 < item.size()) {
    split.key = item[amp + 1];
    split.after = item.substr(amp + 2);
  }
  return split;
}

char HotKeyMenu(int column, int row, const std::vector<std::string>& entries) {
  std::vector<HotKeySplit> items;
  for (const std::string& entry : entries)
    items.push_back(entry == "~" ? HotKeySplit{"", static_cast<char>(kSeparatorMarker), ""}
                                 : SplitHotKey(entry));

  CursorOff();
  SaveScreen();
  ShowHelpBar(kMenuHelp);
  const auto x = static_cast<uint8_t>(column), y = static_cast<uint8_t>(row);
  DrawBox(x, y, 34, 20, 0x27, 0x47, 0x43, 0x05, "", "", "", BoxBand | BoxShadow);
  int r = 2;
  for (const HotKeySplit& item : items) {
    if (static_cast<uint8_t>(item.key) == kSeparatorMarker) {
      // A separator takes the odd row between two entries and does not advance r, so the entries
      // stay two rows apart.
      WriteAt(column + 1, row + r - 1, 0x23, RepeatChar(static_cast<char>(196), 32));
      continue;
    }
    WriteAt(column + 4, row + r, 0x27, item.before);
    CurrentAttribute = 0x4F;
    WriteText(std::string(1, item.key));
    CurrentAttribute = 0x27;
    WriteText(item.after);
    r += 2;
  }

  // Only typed characters choose: an extended key's scan code would otherwise pass for a
  // letter (Down for P, Del for S).
  char choice = 0;
  for (;;) {
    const uint16_t code = ReadKeyCode();
    // A typed character has 0xFF in its high byte and itself in the low one: 0xFF70 is "p" and
    // becomes "P". Esc is tested after this, so its code must pass here as well.
    if ((code & 0xFF00) != 0xFF00) continue;
    const char typed = UpperChar(static_cast<char>(code & 0xFF));
    if (code == KeyEsc) break;
    bool hit = false;
    for (const HotKeySplit& item : items)
      if (static_cast<uint8_t>(item.key) != kSeparatorMarker && UpperChar(item.key) == typed)
        hit = true;
    if (hit) {
      choice = typed;
      break;
    }
  }
  RestoreScreen();
  CursorOn();
  return choice;
}

void MainMenu() {
  for (;;) {
    DrawMainScreen();
    ClockEnabled = true;
    const char choice = HotKeyMenu(4, 3, kMenuEntries);
    // The clock runs only while the menu waits, so it is off before a command takes over the
    // screen.
    ClockEnabled = false;
    if (choice == 0) return;
    // A key with no command attached does nothing, and the menu is simply drawn again.
    if (MenuCommand command = commands[static_cast<uint8_t>(choice)]) command();
  }
}

void ResetMainMenuForTest() { commands.fill(nullptr); }

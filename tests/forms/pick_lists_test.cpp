/*
 * Drives the entry procedures of two drop-down list fields, COM port and Country, on a headless
 * screen and checks what they draw, which keys move or close them and what they leave in the form.
 * RunEntry fills FormContext, queues keys and calls the field's entry procedure directly. When the
 * queue runs dry, the idle hook copies the screen into `shown` and queues an Enter, so the Shown
 * helpers look at an open list after it has closed. The last test runs whole forms through
 * RunForm.
 */
#include "forms/pick_lists.h"

#include <string>
#include <vector>

#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "platform/headless_presenter.h"
#include "platform/text_screen.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"
#include "text/text_helpers.h"

namespace {

// The length is given because each key is a zero byte and a scan code; from the literal alone the
// string would end at the zero.
const std::string Up("\0\x48", 2), Down("\0\x50", 2), PgUp("\0\x49", 2), PgDn("\0\x51", 2),
    Home("\0\x47", 2), End("\0\x4F", 2), ShiftTab("\0\x0F", 2), F5("\0\x3F", 2);

std::string Times(int n, const std::string& key) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += key;
  return keys;
}

// The Country field of the entry screen: first cell at column 16 of row 8, 15 cells.
constexpr int kCountryCell = 16;
constexpr int kCountryRow = 8;

class PickListTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    CurrentAttribute = 0x47;
    ClearScreen();
    // The setup screen's two fields, and a Country field after them.
    DefineActionField(1, "COM (modem) port:", "", 4, 18, 3, 5, 0x4F, 0x47, PickComPort);
    DefineField(2, "COM port base address:", "", 5, 23, 3, 7, 0x4F, 0x47);
    // A field's first cell is the sum of two of these numbers, 13 + 3 = 16 here and 18 + 3 = 21
    // for the COM port; the list's frame starts one column to the left.
    DefineActionField(3, "Country:", "", 15, 13, 3, kCountryRow, 0x4F, 0x47, PickCountry);
    CurrentAttribute = 0x3B;
    MoveCursor(40, 20);
    before = ScreenSnapshot();
  }

  // Gives field k its turn as the form engine does and runs its entry procedure.
  void RunEntry(int k, const std::string& keys) {
    FormContext.field = &FormField(k);
    FormContext.form = &FormRecord;
    FormContext.field_number = k;
    FormContext.exit_code = ExitEscape;
    // A text no list offers, so that an empty buffer expected later proves the entry procedure
    // cleared it.
    FormContext.buffer = "stale";
    FormContext.skip = false;
    screen->QueueKeys(keys);
    // Runs only if `keys` leave the list open; otherwise `shown` keeps what an earlier run put
    // there, so tests that read it must not close the list themselves.
    screen->on_idle = [this] {
      shown = ScreenSnapshot();
      screen->QueueKeys("\r");
      screen->on_idle = nullptr;
    };
    FormField(k).entry();
  }

  // Row `row` from column `column`, `width` cells, as it stood while the list waited.
  std::string Shown(int column, int row, int width) const {
    return SnapshotText(shown, column, row, width);
  }
  uint8_t ShownAttribute(int column, int row) const {
    return static_cast<uint8_t>(shown[SnapshotOffset(column, row) + 1]);
  }

  // The five item rows as "item|item|...", the highlighted one in brackets.
  std::string ShownItems(int cell, int first_row, int width) const {
    std::string view;
    for (int row = first_row; row < first_row + 5; ++row) {
      std::string item = Shown(cell, row, width);
      // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
      // erased and the item is empty.
      item.erase(item.find_last_not_of(' ') + 1);
      const bool lit = ShownAttribute(cell, row) == 0x74;
      view += std::string(row > first_row ? "|" : "") + (lit ? std::string("[") + item + "]" : item);
    }
    return view;
  }

  void ExpectScreenBack() {
    EXPECT_EQ(ScreenSnapshot(), before);
    EXPECT_EQ(CurrentAttribute, 0x3B);
    EXPECT_EQ(CursorColumn(), 40);
    EXPECT_EQ(CursorRow(), 20);
    EXPECT_EQ(SavedScreenCount(), 0);
    EXPECT_FALSE(BiosCursorHidden());
  }

  std::string before;
  std::string shown;
};

TEST_F(PickListTest, CountryListDropsDownUnderItsField) {
  RunEntry(3, "");
  const std::string line(15, static_cast<char>(196));
  EXPECT_EQ(Shown(15, 9, 17), "\xDA" + line + "\xBF");
  const char* items[] = {"(none)", "USA", "Canada", "England", "Mexico"};
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(Shown(15, 10 + k, 17), std::string("\xB3") + PadRight(items[k], 15) + "\xB3");
  EXPECT_EQ(Shown(15, 15, 17), "\xC0" + line + "\xD9");
  EXPECT_EQ(ShownAttribute(15, 9), 0x47);
  EXPECT_EQ(ShownAttribute(16, 10), 0x74);
  EXPECT_EQ(ShownAttribute(30, 10), 0x74);
  EXPECT_EQ(ShownAttribute(31, 10), 0x47);
  EXPECT_EQ(ShownAttribute(16, 11), 0x47);
  EXPECT_EQ(Shown(1, 25, 80),
            PadRight(" Use the \x18\x19 keys to choose, and hit Enter.  Hit Tab for manual entry.",
                     80));
  ExpectScreenBack();
}

TEST_F(PickListTest, CountryListPaging) {
  // Eleven items pass through a window of five. PgDn moves the window by five and lights its last
  // row: items 1-5 become 6-10, with Belgium lit. A second PgDn is held at 7-11 by the end of the
  // list. PgUp lights the first row instead: 7-11 becomes 2-6, with USA lit.
  const struct {
    std::string keys;
    const char* view;
  } cases[] = {
      {"", "[(none)]|USA|Canada|England|Mexico"},
      {Up, "[(none)]|USA|Canada|England|Mexico"},
      {Down + Up, "[(none)]|USA|Canada|England|Mexico"},
      {Times(4, Down), "(none)|USA|Canada|England|[Mexico]"},
      {Times(5, Down), "USA|Canada|England|Mexico|[Japan]"},
      {Times(20, Down), "Germany|Switzerland|France|Belgium|[Italy]"},
      {End, "Germany|Switzerland|France|Belgium|[Italy]"},
      {End + PgUp, "[USA]|Canada|England|Mexico|Japan"},
      {End + PgUp + Home, "[(none)]|USA|Canada|England|Mexico"},
      {End + Times(4, Up), "[Germany]|Switzerland|France|Belgium|Italy"},
      {End + Times(5, Up), "[Japan]|Germany|Switzerland|France|Belgium"},
      {PgDn, "Japan|Germany|Switzerland|France|[Belgium]"},
      {PgDn + PgDn, "Germany|Switzerland|France|Belgium|[Italy]"},
      {PgDn + PgUp, "[(none)]|USA|Canada|England|Mexico"},
      {Down + F5 + "x" + std::string("\0\x52", 2), "(none)|[USA]|Canada|England|Mexico"},
  };
  // The window scrolls only when the highlight would leave it: after End, four Ups reach Germany
  // with items 7-11 still shown, and the fifth brings in Japan. The last case mixes in keys that
  // must change nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    RunEntry(3, c.keys);
    EXPECT_EQ(ShownItems(kCountryCell, 10, 15), c.view);
  }
}

TEST_F(PickListTest, ClosingKeys) {
  // Enter, Tab, Esc and Shift+Tab all hand over the highlighted item and differ only in the exit
  // code; "\n" leaves with ExitSave and an empty buffer, even with USA lit.
  const struct {
    std::string keys;
    int8_t exit_code;
    const char* buffer;
  } cases[] = {
      {"\r", ExitEnter, ""},  // "(none)" is no country
      {Down + "\r", ExitEnter, "USA"},
      {End + "\r", ExitEnter, "Italy"},
      {Down + "\t", ExitEscape, "USA"},
      {Down + "\x1b", ExitEscape, "USA"},
      {Down + ShiftTab, ExitEscape, "USA"},
      {Down + "\n", ExitSave, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    RunEntry(3, c.keys);
    EXPECT_EQ(FormContext.exit_code, c.exit_code);
    EXPECT_EQ(FormContext.buffer, c.buffer);
    EXPECT_FALSE(screen->KeysPending());
    ExpectScreenBack();
  }
}

TEST_F(PickListTest, ComPortListOpensOneRowHigherAndSetsTheBaseAddress) {
  RunEntry(1, Times(4, Down));
  // The frame's top line is on the field's own row 5, while the Country list starts one row below
  // its field. The row stored in the field must still be 5 afterwards.
  EXPECT_EQ(FormField(1).row, 5);
  EXPECT_EQ(Shown(20, 5, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(ShownItems(21, 6, 4), "none|COM1|COM2|COM3|[COM4]");
  EXPECT_EQ(Shown(20, 11, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(FormField(2).value, "$02E8");
  ExpectScreenBack();

  RunEntry(1, Times(5, Down));
  EXPECT_EQ(ShownItems(21, 6, 4), "none|COM1|COM2|COM3|[COM4]");

  const struct {
    std::string keys;
    int8_t exit_code;
    const char* buffer;
    const char* address;
  } cases[] = {
      {"\r", ExitEnter, "none", "N/A"},
      {Down + "\r", ExitEnter, "COM1", "$03F8"},
      {Times(2, Down) + "\t", ExitEscape, "COM2", "$02F8"},
      {Times(3, Down) + "\x1b", ExitEscape, "COM3", "$03E8"},
      {"\t", ExitEscape, "none", "N/A"},
      {Times(2, Down) + "\n", ExitSave, "", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    // Set again before each run, so "kept" after the "\n" key shows that the address was left
    // alone; each of the other cases writes one, if only "N/A".
    FormField(2).value = "kept";
    RunEntry(1, c.keys);
    EXPECT_EQ(FormContext.exit_code, c.exit_code);
    EXPECT_EQ(FormContext.buffer, c.buffer);
    EXPECT_EQ(FormField(2).value, c.address);
    EXPECT_EQ(FormField(1).row, 5);
  }
}

// The lists inside a running form: what the user ends up with in the fields.
TEST_F(PickListTest, InAForm) {
  FormRecord.field_count = 2;
  DefineActionField(1, "COM (modem) port:", "", 4, 18, 3, 5, 0x4F, 0x47, PickComPort);
  DefineField(2, "COM port base address:", "", 5, 23, 3, 7, 0x4F, 0x47);

  // COM2 and Tab: the port is left to be typed, the address is already filled in.
  screen->QueueKeys(Times(2, Down) + "\t" + "\n" + "\r");
  EXPECT_TRUE(RunForm());
  EXPECT_EQ(FormField(1).value, "");
  EXPECT_EQ(FormField(2).value, "$02F8");

  // COM2 with Enter opens the editor on "COM2"; Enter there goes on to the address.
  DefineActionField(1, "COM (modem) port:", "", 4, 18, 3, 5, 0x4F, 0x47, PickComPort);
  // Both fields are defined afresh, so the "$02F8" below has to come from this run's pick and not
  // from the one before.
  DefineField(2, "COM port base address:", "", 5, 23, 3, 7, 0x4F, 0x47);
  screen->QueueKeys(Times(2, Down) + "\r" + "\r" + "\r" + "\r");
  EXPECT_TRUE(RunForm());
  EXPECT_EQ(FormField(1).value, "COM2");
  EXPECT_EQ(FormField(2).value, "$02F8");

  // "(none)" with Enter leaves the Country field empty, open for typing.
  FormRecord.field_count = 1;
  DefineActionField(1, "Country:", "", 15, 13, 3, kCountryRow, 0x4F, 0x47, PickCountry);
  screen->QueueKeys(std::string("\r") + "Peru" + "\r" + "\r");
  EXPECT_TRUE(RunForm());
  EXPECT_EQ(FormField(1).value, "Peru");
  EXPECT_EQ(screen->starved, 0);
}

}  // namespace

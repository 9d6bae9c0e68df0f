/*
 * Feeds scripted BIOS keys to EditField on a headless presenter and checks the field's cells, the
 * returned text, the exit code and the clicks. The fixture's Edit queues the keys and notes the
 * field's state if the editor uses them up, so one table can test keys that stay in the field and
 * another the keys that leave it. The later tests cover unchanged bytes, the surrounding cells,
 * the screen edge and actions attached to function keys. Screen, colour and attached actions are
 * global, so they must be set up before the editor is called.
 */
#include "forms/field_editor.h"

#include <string>
#include <vector>

#include "platform/headless_presenter.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

constexpr int kColumn = 10;
constexpr int kRow = 5;

// BIOS key bytes.
const std::string Home("\0\x47", 2), End("\0\x4F", 2), Left("\0\x4B", 2), Right("\0\x4D", 2);
// The explicit length is needed because the first byte is zero: built from the literal alone, the
// string would end there and be empty.
const std::string Del("\0\x53", 2), Up("\0\x48", 2), Down("\0\x50", 2), ShiftTab("\0\x0F", 2);
const std::string PgUp("\0\x49", 2), PgDn("\0\x51", 2), Ins("\0\x52", 2), F4("\0\x3E", 2),
    F10("\0\x44", 2), AltX("\0\x2D", 2), CtrlLeft("\0\x73", 2), F1("\0\x3B", 2),
    F2("\0\x3C", 2), F3("\0\x3D", 2);
const std::string Backspace = "\x08";

class FieldEditorTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
    CurrentAttribute = 0x47;
    ClearScreen();
    CurrentAttribute = 0x70;
  }

  // Runs the editor over keys; when they run out, notes the field, the cursor and the clicks
  // as the editor waits, and lets the presenter's Esc end it.
  int8_t Edit(const std::string& initial, int width, const std::string& keys) {
    width_ = width;
    screen->QueueKeys(keys);
    // Runs once the queued keys are used up and the editor still waits, so the click of the
    // closing Esc is not yet counted.
    screen->on_idle = [this] {
      waiting_cells = Cells();
      // Turns the screen column into a cell number from 1: column 10 gives 1, and column 15 gives
      // 6, the place after a field of five cells.
      waiting_cursor = CursorColumn() - kColumn + 1;
      waiting_clicks = screen->clicks;
      screen->on_idle = nullptr;
    };
    text = "untouched";
    return EditField(kColumn, kRow, static_cast<uint8_t>(width), initial, text);
  }

  std::string Cells() const { return ScreenTextAt(kColumn, kRow, width_); }

  int width_ = 0;
  std::string text;
  std::string waiting_cells;
  int waiting_cursor = 0;
  int waiting_clicks = -1;
};

// Key sequences that stay in the field: what the field shows while the editor waits, where
// the cursor stands (1 is the first cell, width + 1 after the last) and how many clicks.
struct StayCase {
  const char* name;
  std::string initial;
  int width;
  std::string keys;
  std::string cells;  // ░ is the filler
  int cursor;
  int clicks;
};

// The place after the last cell is a cursor position of its own. With ABCDE, Del there clears the
// E but leaves the cursor at 6, so a typed X only clicks. Left then moves to 5, and the next X
// fills the last cell: ABCDX, the cursor at 6 again and one click in all.
TEST_F(FieldEditorTest, KeysInsideTheField) {
  const std::vector<StayCase> cases = {
      {"empty field", "", 5, "", "░░░░░", 1, 0},
      {"starts after text", "ABC", 5, "", "ABC░░", 4, 0},
      {"right on filler clicks", "ABC", 5, Right, "ABC░░", 4, 1},
      {"end stays on first filler", "ABC", 5, End, "ABC░░", 4, 0},
      {"home then end", "ABC", 5, Home + End, "ABC░░", 4, 0},
      {"end from the middle", "ABC", 5, Home + Right + End, "ABC░░", 4, 0},
      {"home then right", "ABC", 5, Home + Right, "ABC░░", 2, 0},
      {"left on first cell clicks", "ABC", 5, Home + Left, "ABC░░", 1, 1},
      {"left moves", "ABC", 5, Left + Left, "ABC░░", 2, 0},
      {"full field starts after it", "ABCDE", 5, "", "ABCDE", 6, 0},
      {"right after the last cell is silent", "ABCDE", 5, Right, "ABCDE", 6, 0},
      {"end in a full field", "ABCDE", 5, Home + End, "ABCDE", 6, 0},
      {"right into the after position", "ABCDE", 5, Home + Right + Right + Right + Right + Right,
       "ABCDE", 6, 0},
      {"insert at the front drops the last", "ABCDE", 5, Home + "X", "XABCD", 2, 0},
      {"insert in the middle", "ABC", 5, Left + "X", "ABXC░", 4, 0},
      {"typing fills the last cell", "ABCD", 5, "E", "ABCDE", 6, 0},
      {"typing after the last cell clicks", "ABCDE", 5, "XY", "ABCDE", 6, 2},
      {"del after the last cell", "ABCDE", 5, Del, "ABCD░", 6, 0},
      {"then typing only clicks", "ABCDE", 5, Del + "X", "ABCD░", 6, 1},
      {"until moved left", "ABCDE", 5, Del + "X" + Left + "X", "ABCDX", 6, 1},
      {"del in the middle", "ABCDE", 5, Home + Right + Del, "ACDE░", 2, 0},
      {"del on filler", "ABC", 5, Del, "ABC░░", 4, 0},
      {"backspace", "ABC", 5, Backspace, "AB░░░", 3, 0},
      {"backspace in the middle", "ABC", 5, Left + Backspace, "AC░░░", 2, 0},
      {"backspace on first cell is silent", "ABC", 5, Home + Backspace, "ABC░░", 1, 0},
      {"backspace after the last cell", "ABCDE", 5, Backspace, "ABCD░", 5, 0},
      {"unlisted extended keys ignored", "AB", 5,
       PgUp + PgDn + Ins + F4 + F10 + AltX + CtrlLeft + std::string("\0\x03", 2), "AB░░░", 3, 0},
      {"unattached F1 F2 F3 do nothing", "AB", 5, F1 + F2 + F3, "AB░░░", 3, 0},
      {"typed filler", "", 5, "A\xB0" "B", "A░B░░", 4, 0},
      {"width one", "", 1, "AB", "A", 2, 1},
  };
  for (const StayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A case must not inherit the state of the one before. The reset comes first, so that the
    // settings after it hold during the run.
    ResetSystemForTest();
    NoticeShown = true;
    screen->clicks = 0;
    screen->bells = 0;
    EXPECT_EQ(Edit(c.initial, c.width, c.keys), ExitEscape);
    EXPECT_EQ(waiting_cells, Cp437(c.cells));
    EXPECT_EQ(waiting_cursor, c.cursor);
    EXPECT_EQ(waiting_clicks, c.clicks);
    EXPECT_EQ(screen->bells, 0);
  }
}

// How the field is left: exit code, text, what the field shows then and the clicks in all.
struct ExitCase {
  const char* name;
  std::string initial;
  std::string keys;
  int8_t exit_code;
  std::string text;   // "untouched" when the editor must not set it
  std::string cells;
  int clicks;
};

TEST_F(FieldEditorTest, LeavingTheField) {
  const std::vector<ExitCase> cases = {
      {"enter on empty", "", "\r", ExitEnter, "", "     ", 1},
      {"enter", "ABC", "\r", ExitEnter, "ABC", "ABC  ", 1},
      {"one short of full", "ABCD", "\r", ExitEnter, "ABCD", "ABCD ", 1},
      {"full taken whole", "ABCDE", "\r", ExitEnter, "ABCDE", "ABCDE", 1},
      {"tab", "AB", "\t", ExitNext, "AB", "AB   ", 1},
      {"down is silent", "AB", Down, ExitNext, "AB", "AB   ", 0},
      {"shift tab", "AB", ShiftTab, ExitPrevious, "AB", "AB   ", 1},
      {"up is silent", "AB", Up, ExitPrevious, "AB", "AB   ", 0},
      {"ctrl enter", "AB", "\n", ExitSave, "AB", "AB   ", 1},
      {"ctrl z", "AB", "\x1A", ExitJump, "AB", "AB   ", 1},
      {"esc keeps the filler", "AB", "X\x1B", ExitEscape, "untouched", "ABX░░", 1},
      {"typed filler ends the text", "", "A\xB0" "B\r", ExitEnter, "A", "A    ", 1},
      {"edits come back", "ABC", Home + Del + "xy\r", ExitEnter, "xyBC", "xyBC ", 1},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSystemForTest();
    NoticeShown = true;
    screen->clicks = 0;
    EXPECT_EQ(Edit(c.initial, 5, c.keys), c.exit_code);
    EXPECT_EQ(text, c.text);
    // In these cases leaving by any key but Esc blanks the filler, and with it whatever follows
    // the first filler: A, a typed filler and B end up as a lone A.
    EXPECT_EQ(Cells(), Cp437(c.cells));
    EXPECT_EQ(screen->clicks, c.clicks);
    EXPECT_EQ(screen->starved, 0);
  }
}

TEST_F(FieldEditorTest, EveryCharacterByteIsTypedAsItStands) {
  // Control characters and the upper half go into the cells unchanged: no bell, no line end.
  std::string all;
  // Left out are the bytes the editor acts on (Backspace, Tab, Ctrl+Enter, Enter, Ctrl+Z, Esc) and
  // 176, the filler, which would end the text early. Zero is missing because it introduces a
  // two-byte key. The 248 characters left make four fields of 60 and one of 8.
  for (int c = 1; c < 256; ++c)
    if (c != 8 && c != 9 && c != 10 && c != 13 && c != 26 && c != 27 && c != 176) all += char(c);
  for (size_t from = 0; from < all.size(); from += 60) {
    const std::string part = all.substr(from, 60);
    screen->clicks = 0;
    EXPECT_EQ(Edit("", static_cast<int>(part.size()), part + "\r"), ExitEnter);
    EXPECT_EQ(text, part);
    EXPECT_EQ(Cells(), part);
    EXPECT_EQ(CursorRow(), kRow);
    EXPECT_EQ(screen->clicks, 1);
  }
  EXPECT_EQ(screen->bells, 0);
}

TEST_F(FieldEditorTest, CellsAroundTheFieldAndColoursStayPut) {
  CurrentAttribute = 0x1E;
  MoveCursor(kColumn - 1, kRow);
  WriteText("[");
  MoveCursor(kColumn + 5, kRow);
  WriteText("]");
  CurrentAttribute = 0x70;
  // XYZ pushes out C, D and E, giving XYZAB with the cursor on the A. The first Del removes that
  // A, and Home with Del removes the X, which leaves YZB.
  EXPECT_EQ(Edit("ABCDE", 5, Home + "XYZ" + Del + Home + Del + "\r"), ExitEnter);
  EXPECT_EQ(text, "YZB");
  EXPECT_EQ(ScreenTextAt(kColumn - 1, kRow, 7), "[YZB  ]");
  EXPECT_EQ(ScreenAttributeAt(kColumn - 1, kRow), 0x1E);
  EXPECT_EQ(ScreenAttributeAt(kColumn + 5, kRow), 0x1E);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ScreenAttributeAt(kColumn + i, kRow), 0x70);
}

TEST_F(FieldEditorTest, FieldIsCutAtTheScreenEdge) {
  // Columns 78 to 80 are all a field of width 10 can have on its row.
  screen->QueueKeys("ABCDEFG\r");
  std::string out;
  EXPECT_EQ(EditField(78, 25, 10, "", out), ExitEnter);
  EXPECT_EQ(out, "ABC");
  EXPECT_EQ(ScreenTextAt(76, 25, 5), "  ABC");
  EXPECT_EQ(ScreenTextAt(1, 1, 2), "  ");  // nothing scrolled or wrapped
  // Three characters fit; D, E, F and G click once each, and Enter adds the fifth click.
  EXPECT_EQ(screen->clicks, 4 + 1);
}

int help_calls = 0;
void MessyHelp() {
  ++help_calls;
  SaveScreen();
  CurrentAttribute = 0x1F;
  MoveCursor(1, 1);
  WriteText("help help help help");
  RestoreScreen();
  CurrentAttribute = 0x07;  // an action that forgets the colour must not spoil the field's
}

int dial_calls[2] = {};
void Dial1() { ++dial_calls[0]; }
void Dial2() { ++dial_calls[1]; }

TEST_F(FieldEditorTest, FunctionKeysRunTheAttachedActionsAndEditingGoesOn) {
  help_calls = 0;
  dial_calls[0] = dial_calls[1] = 0;
  AttachHelpAction(MessyHelp);
  AttachDialActions(Dial1, Dial2);
  // Left puts the cursor on the C, and the B typed after the help action goes in before it. That
  // works only if the action left both the text and the cursor position intact.
  EXPECT_EQ(Edit("AC", 5, Left + F1 + "B" + F2 + F3 + F3 + "\r"), ExitEnter);
  EXPECT_EQ(text, "ABC");
  EXPECT_EQ(help_calls, 1);
  EXPECT_EQ(dial_calls[0], 1);
  EXPECT_EQ(dial_calls[1], 2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ScreenAttributeAt(kColumn + i, kRow), 0x70);
  EXPECT_EQ(screen->clicks, 1);
}

int nested_calls = 0;
// Opens another editor from inside an action while holding a saved screen, so F2 pressed there
// nests one level deeper.
void NestedDial() {
  ++nested_calls;
  SaveScreen();
  std::string out;
  EditField(1, 10, 5, "", out);
  RestoreScreen();
}

// Forty F2 keys ask for more nesting than the editor grants. At the limit the innermost editor
// uses up the rest of them without effect, and then each Esc closes one level, whose saved screen
// is restored on the way out. The count of saved screens must therefore end at zero.
TEST_F(FieldEditorTest, DialersInsideDialersStopBeforeTheScreenStackRunsOut) {
  nested_calls = 0;
  AttachDialActions(NestedDial, NestedDial);
  std::string keys;
  for (int i = 0; i < 40; ++i) keys += F2;
  screen->QueueKeys(keys);
  std::string escs(40, '\x1B');
  screen->QueueKeys(escs);
  std::string out;
  EditField(kColumn, kRow, 5, "", out);
  EXPECT_GT(nested_calls, 1);
  EXPECT_LT(nested_calls, kScreenStackDepth);
  EXPECT_EQ(SavedScreenCount(), 0);
}

}  // namespace

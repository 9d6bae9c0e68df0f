#include "forms/form_engine.h"

#include <string>
#include <vector>

#include "forms/field_editor.h"
#include "platform/headless_presenter.h"
#include "screen/console.h"
#include "screen/key_reader.h"
#include "support/qvl_test.h"
#include "text/text_helpers.h"

namespace {

const std::string ShiftTab("\0\x0F", 2), Up("\0\x48", 2), Down("\0\x50", 2), Left("\0\x4B", 2),
    Right("\0\x4D", 2);
const std::string F5("\0\x3F", 2);
constexpr const char* CtrlEnter = "\x0a";
constexpr const char* CtrlZ = "\x1a";

class FormEngineTest : public QvlTest {
 protected:
  void SetUp() override {
    QvlTest::SetUp();
    NoticeShown = true;
  }

  // A form of n fields, each five cells wide on a row of its own, field k on row k + 1.
  static void DefineForm(int n, const std::vector<std::string>& values = {}) {
    FormRecord.field_count = static_cast<uint8_t>(n);
    FormRecord.text_count = 0;
    FormRecord.title = "Form";
    FormRecord.instructions = "Fill it in.";
    for (int k = 1; k <= n; ++k)
      DefineField(k, std::string("F") + std::to_string(k), k <= static_cast<int>(values.size()) ? values[k - 1] : "",
                  5, 4, 3, static_cast<uint8_t>(k + 1), 0x4F, 0x47);
  }

  static std::vector<std::string> Values() {
    std::vector<std::string> v;
    for (int k = 1; k <= FormRecord.field_count; ++k) v.push_back(FormField(k).value);
    return v;
  }

  // Runs the form over keys, all of which it must take.
  bool Run(const std::string& keys) {
    screen->QueueKeys(keys);
    const bool ok = RunForm();
    EXPECT_EQ(screen->starved, 0) << "the form wanted more keys";
    EXPECT_FALSE(screen->KeysPending()) << "the form ended before its keys";
    return ok;
  }
};

// How fields are left and where the cursor goes next, seen in the values typed on the way.
TEST_F(FormEngineTest, MovesAndExits) {
  struct Case {
    const char* what;
    int fields;
    std::string keys;
    bool ok;
    std::vector<std::string> values;
  } cases[] = {
      {"Enter in the last field goes to the bar with Ok", 2, "a\rb\r\r", true, {"a", "b"}},
      {"Tab in the last field leads to field 1", 2, "a\tb\tc\r\r\r", true, {"ac", "b"}},
      {"Shift+Tab in field 1 goes to the last field", 3, ShiftTab + "z\r\r", true, {"", "", "z"}},
      {"Up and Down move like Shift+Tab and Tab", 3, Down + "y" + Up + "x" + Up + "z\r\r",
       true, {"x", "y", "z"}},
      {"Ctrl+Z in a form of 2 fields goes to field 1", 2, "a" + std::string(CtrlZ) + "b\r\r\r", true,
       {"ab", ""}},
      {"Ctrl+Z in a form of 18 fields goes to field 8", 18,
       "a" + std::string(CtrlZ) + "q" + CtrlEnter + "\r", true,
       {"a", "", "", "", "", "", "", "q", "", "", "", "", "", "", "", "", "", ""}},
      {"Ctrl+Enter stores the field and goes to the bar with Ok", 3, "a\rb" + std::string(CtrlEnter) + "\r",
       true, {"a", "b", ""}},
      {"Esc goes to the bar with Cancel", 2, "a\rb\x1b\r", false, {"", ""}},
      {"Esc keeps the field's value; Tab then selects Ok", 2, "a\rb\x1b\t\r", true, {"a", ""}},
      {"Left, Right and Shift+Tab switch buttons; Space chooses", 2,
       "a\x1b" + Left + ShiftTab + Right + " ", true, {"", ""}},
      {"Keys without a meaning in the bar are ignored", 1, "a\rx" + F5 + "\r", true, {"a"}},
      {"Esc in the bar returns to field 1 with the values as edited", 2,
       "a\rb" + std::string(CtrlEnter) + "\x1b" + "c" + CtrlEnter + "\r", true, {"ac", "b"}},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    ResetFormEngineForTest();
    NoticeShown = true;
    DefineForm(c.fields);
    EXPECT_EQ(Run(c.keys), c.ok) << c.what;
    EXPECT_EQ(Values(), c.values) << c.what;
  }
}

TEST_F(FormEngineTest, CancelRestoresValuesTitleAndCounts) {
  DefineForm(3, {"one", "two", "three"});
  DefineText(1, "a text", 1, 20, 0x43);
  FormRecord.text_count = 1;
  // An entry procedure may change anything in the record; Cancel takes all of it back.
  DefineActionField(3, "F3", "", 5, 4, 3, 4, 0x4F, 0x47, [] {
    FormRecord.title = "Changed";
    FormRecord.field_count = 2;
    FormRecord.text_count = 0;
    FormField(1).value = "gone";
  });
  EXPECT_FALSE(Run("X\rY\r\x1b\r"));
  EXPECT_EQ(Values(), (std::vector<std::string>{"one", "two", ""}));
  EXPECT_EQ(FormRecord.title, "Form");
  EXPECT_EQ(FormRecord.field_count, 3);
  EXPECT_EQ(FormRecord.text_count, 1);
  EXPECT_EQ(FormRecord.texts[0].text, "a text");
}

// The entry procedures' side of the context, through one recording procedure.
struct Probe {
  int runs = 0;
  int8_t exit_code = ExitEscape;
  std::string buffer;
  bool skip = false;
  int move_to = 0;  // 0: leave the field number alone
  int8_t exit_seen = 0;
  bool skip_seen = true;
};
Probe probe;

void ProbeProcedure() {
  ++probe.runs;
  probe.exit_seen = FormContext.exit_code;
  probe.skip_seen = FormContext.skip;
  FormContext.exit_code = probe.exit_code;
  FormContext.buffer = probe.buffer;
  FormContext.skip = probe.skip;
  if (probe.move_to != 0) FormContext.field_number = probe.move_to;
}

// GCC 12 at -O3 takes the string in the last case's designated initialiser for one the
// array's destructor may find unset (-Wmaybe-uninitialized); every member is initialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST_F(FormEngineTest, EntryProcedures) {
  struct Case {
    const char* what;
    Probe setup;
    std::string value;  // field 2's value at the start
    std::string keys;
    int runs;
    std::vector<std::string> values;
  } cases[] = {
      {"escape without skip: the editor runs on the empty field", {}, "", "\tz\r\r\r", 1,
       {"", "z", ""}},
      {"a field with a value is edited straight away", {}, "v", "\tw\r\r\r", 0, {"", "vw", ""}},
      {"an empty field runs its procedure every time its turn comes", {}, "",
       "\t\t\t\t\r\r\r", 2, {"", "", ""}},
      {"Enter with an item: the item becomes the value and is edited", {.exit_code = ExitEnter, .buffer = "item"}, "",
       "\t!\r\r\r", 1, {"", "item!", ""}},
      {"Esc after a picked item leaves the field as before its turn",
       {.exit_code = ExitEnter, .buffer = "item"}, "", "\t\x1b\t\r", 1, {"", "", ""}},
      {"ExitSave goes to the bar with Ok without the editor", {.exit_code = ExitSave, .buffer = "saved"}, "", "\t\r", 1,
       {"", "saved", ""}},
      {"skip with Enter takes the buffer and moves on", {.exit_code = ExitEnter, .buffer = "typed", .skip = true}, "", "\t\r\r",
       1, {"", "typed", ""}},
      {"a changed field number decides where the cursor goes",
       {.exit_code = ExitEnter, .buffer = "x", .skip = true, .move_to = 1}, "", "\ty\r\r\r", 1,
       {"", "xy", ""}},
      {"Enter with the field number moved to the last field goes to the bar",
       {.exit_code = ExitEnter, .buffer = "x", .skip = true, .move_to = 3}, "", "\t\r", 1,
       {"", "x", ""}},
      {"escape with skip leaves the field empty and goes to the bar with Cancel",
       {.exit_code = ExitEscape, .buffer = "ignored", .skip = true}, "", "a\t\r", 1, {"", "", ""}},
  };
  for (const Case& c : cases) {
    ResetSystemForTest();
    ResetFormEngineForTest();
    NoticeShown = true;
    probe = c.setup;
    DefineForm(3);
    DefineActionField(2, "F2", c.value, 5, 4, 3, 3, 0x4F, 0x47, ProbeProcedure);
    // The last case cancels: the values then are those of the start.
    Run(c.keys);
    EXPECT_EQ(probe.runs, c.runs) << c.what;
    if (c.runs > 0) {
      EXPECT_EQ(probe.exit_seen, ExitEscape) << c.what;
      EXPECT_FALSE(probe.skip_seen) << c.what;
    }
    EXPECT_EQ(Values(), c.values) << c.what;
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST_F(FormEngineTest, LongValuesAreCutToTheirPlaces) {
  DefineField(1, std::string(40, 'L'), std::string(90, 'v'), 5, 4, 3, 2, 0x4F, 0x47);
  EXPECT_EQ(FormField(1).label.size(), 30u);
  EXPECT_EQ(FormField(1).value.size(), 70u);
  DefineText(1, std::string(100, 't'), 1, 20, 0x43);
  EXPECT_EQ(FormRecord.texts[0].text.size(), 80u);
  // Numbers outside the record change nothing.
  DefineField(46, "x", "x", 5, 4, 3, 2, 0x4F, 0x47);
  DefineText(16, "x", 1, 1, 0x43);
  EXPECT_EQ(FormField(kFormFields).label, "");
  // A value longer than its field shows and edits only as far as the field reaches.
  DefineField(1, "F1", std::string(90, 'v'), 5, 4, 3, 2, 0x4F, 0x47);
  FormRecord.field_count = 1;
  FormRecord.title = "T";
  screen->QueueKeys("\r");
  screen->on_idle = [this] {
    EXPECT_EQ(ScreenTextAt(7, 2, 6), "vvvvv ");
    screen->QueueKeys("\r");
    screen->on_idle = nullptr;
  };
  EXPECT_TRUE(RunForm());
  EXPECT_EQ(FormField(1).value, "vvvvv");
}

// Values are drawn cell by cell: a bell, a line end or an escape in a value is a glyph, and
// the row around it stays where it was.
TEST_F(FormEngineTest, ControlBytesInValuesAreGlyphs) {
  DefineForm(2, {"", "a\x07\r\x1b\n"});
  DefineText(1, "x\ry", 70, 3, 0x43);
  FormRecord.text_count = 1;
  screen->on_idle = [this] {
    EXPECT_EQ(ScreenTextAt(3, 3, 9), "F2  a\x07\r\x1b\n");
    EXPECT_EQ(ScreenTextAt(70, 3, 3), "x\ry");
    EXPECT_EQ(ScreenTextAt(1, 4, 10), std::string(10, ' '));
    EXPECT_EQ(screen->bells, 0);
    screen->QueueKeys(CtrlEnter + std::string("\r"));
    screen->on_idle = nullptr;
  };
  EXPECT_TRUE(RunForm());
}

TEST_F(FormEngineTest, TheBarAndItsRedraw) {
  DefineForm(2, {"ab", ""});
  std::vector<std::string> shown;
  screen->on_idle = [&] {
    shown.push_back(ScreenRowText(23).substr(19, 41) + "|" + ScreenRowText(25).substr(0, 62));
    if (shown.size() == 1) {
      EXPECT_EQ(ScreenAttributeAt(20, 23), 0x21);
      EXPECT_EQ(ScreenAttributeAt(50, 23), 0x74);
      screen->QueueKeys("\t");
    } else if (shown.size() == 2) {
      EXPECT_EQ(ScreenAttributeAt(20, 23), 0x74);
      EXPECT_EQ(ScreenAttributeAt(50, 23), 0x21);
      // Whatever covers the form while the bar waits, Esc draws it anew from the values.
      CurrentAttribute = 0x07;
      ClearScreen();
      screen->QueueKeys("\x1b");
    } else if (shown.size() == 3) {
      EXPECT_EQ(ScreenTextAt(3, 2, 9), "F1  ab\xb0\xb0\xb0");
      EXPECT_EQ(ScreenTextAt(3, 3, 9), "F2  \xf9\xf9\xf9\xf9\xf9");
      EXPECT_EQ(CursorColumn(), 9);
      EXPECT_EQ(CursorRow(), 2);
      screen->QueueKeys(std::string(CtrlEnter) + "\r");
    }
  };
  screen->QueueKeys(CtrlEnter);
  EXPECT_TRUE(RunForm());
  ASSERT_EQ(shown.size(), 3u);
  // The buttons with their shadow cells, 220, just right of each.
  const auto bar = [](const std::string& ok, const std::string& cancel) {
    return ok + "\xdc" + std::string(19, ' ') + cancel + "\xdc|";
  };
  const std::string bar_help = " Use Tab to move from Ok to Cancel, or Esc to return to entry.";
  EXPECT_EQ(shown[0], bar(">   OK   <", "  Cancel  ") + bar_help);
  EXPECT_EQ(shown[1], bar("    Ok    ", "> CANCEL <") + bar_help);
  EXPECT_EQ(shown[2], bar("    Ok    ", "  Cancel  ") + PadRight(" Fill it in.", 62));
}

}  // namespace

/*
 * Checks dialing through a configured outside command: first the text steps on their own, then
 * whole dials against a shell script placed on PATH. Settings has to write qvl.ini before Dial
 * runs. Dial answers each wait with a key string and keeps what the screen showed, while the
 * script appends its arguments to calls.log. Comparing the two records shows both what the user
 * was told and what was run, in which order.
 */
#include "dial/dial_command.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "dial/dialer.h"
#include "platform/headless_presenter.h"
#include "platform/process_runner.h"
#include "screen/console.h"
#include "support/qvl_test.h"
#include "support/screen_text.h"

namespace {

// A backslash before the percent sign keeps %n literal outside quotes and in double quotes. In
// single quotes the backslash is an ordinary character and %n is still replaced, so with the
// number 7 the word '\%n' becomes \7. An empty pair of quotes is a word of its own when it stands
// alone, but adds nothing inside x""y.
TEST(DialCommandWordsTest, QuotesGroupWordsAndTheNumberIsAlwaysOneWord) {
  struct Case {
    const char* command;
    const char* number;
    std::vector<std::string> words;
    // Rows that name no reading expect success; the rows that name a failure expect an empty word
    // list too.
    CommandReading reading = CommandReading::Read;
  } cases[] = {
      {"xdg-open tel:%n", "1 555-0100", {"xdg-open", "tel:1 555-0100"}},
      {"linphonecsh dial %n", "555", {"linphonecsh", "dial", "555"}},
      {"kdeconnect-cli --name Phone --share tel:%n", "5",
       {"kdeconnect-cli", "--name", "Phone", "--share", "tel:5"}},
      {"  a \t b  ", "", {"a", "b"}},
      {"phone --name \"My Phone\" 'tel:%n'", "5", {"phone", "--name", "My Phone", "tel:5"}},
      {"a\\ b \"q\\\"uote\\\\\" 'back\\slash' x\"\"y \"\"", "", {"a b", "q\"uote\\", "back\\slash", "xy", ""}},
      {"dial \\%n \"\\%n\" '\\%n' %n%n 100%", "7", {"dial", "%n", "%n", "\\7", "77", "100%"}},
      // What the number holds stays inside its word.
      {"dial %n", "1 555 0100; rm -rf ~", {"dial", "1 555 0100; rm -rf ~"}},
      {"dial %n", "$(touch pwned) `id` \"'\\", {"dial", "$(touch pwned) `id` \"'\\"}},
      {"dial -- %n", "-5550100", {"dial", "--", "-5550100"}},
      {"dial '%n'", "it's", {"dial", "it's"}},
      {"", "5", {}},
      {"dial \"tel:%n", "5", {}, CommandReading::QuoteOpen},
      {"dial 'x", "5", {}, CommandReading::QuoteOpen},
      // A record never chooses the program.
      {"%n", "/tmp/x", {}, CommandReading::NumberAsProgram},
      {"/usr/bin/%n dial", "x", {}, CommandReading::NumberAsProgram},
      {"'%n' dial", "x", {}, CommandReading::NumberAsProgram},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so a failed reading or an empty command must clear the list and a good one
    // must replace it.
    std::vector<std::string> words{"left over"};
    EXPECT_EQ(CommandWords(c.command, c.number, words), c.reading) << c.command;
    EXPECT_EQ(words, c.words) << c.command;
  }
}

TEST(DialCommandWordsTest, ProgramOutputBecomesOneLineOfTheScreensCharacters) {
  struct Case {
    std::string output;
    // The limit includes the dots: with 10, ten letters stay whole, while eleven are cut to seven
    // plus "...".
    size_t most;
    std::string shown;
  } cases[] = {
      {"\n  \r\n  first line  \nsecond\n", 74, "first line"},
      {"Caf\xc3\xa9 \xe2\x94\x80 \xe2\x82\xac!", 74, "Caf\x82 \xc4 ?!"},  // no euro sign
      {"\xe2\x80\x98-x\xe2\x80\x99 \xe2\x80\x9cy\xe2\x80\x9d \xe2\x80\x93", 74, "'-x' \"y\" -"},
      {"~/.config\tbad\x1b[31m\x7f\xc2\x9b", 74, "?/.config bad?[31m??"},
      {"\xff\xc3", 74, "??"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abcdefg..."},
      {"", 74, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageLineOf(c.output, c.most), c.shown) << c.output;
  // The opposite direction: the screen's single byte 0x82 goes to the command as the two UTF-8
  // bytes of é.
  EXPECT_EQ(CommandNumberText("1 555\x82"), "1 555\xc3\xa9");
}

// What the user saw while the program waited for a key.
struct Wait {
  std::string screen;
  // Row 25 by itself, so that the help line can be compared from its first column.
  std::string help;
};

// A fake softphone on PATH that logs each call (its arguments and its standard input) and
// fails, or stays running, when told to.
constexpr const char* kFakePhone =
    "#!/bin/sh\n"
    "{ printf '%s' \"${0##*/}\"; for a in \"$@\"; do printf ' [%s]' \"$a\"; done;"
    " printf ' stdin[%s]\\n' \"$(cat)\"; } >> calls.log\n"
    "case \"$1\" in\n"
    "  fail) echo 'fakephone: no phone is paired' >&2; echo 'and more' >&2; exit 3 ;;\n"
    "  quiet) exit 4 ;;\n"
    "esac\n";

class DialCommandTest : public QvlTest {
 protected:
  void SetUp() override {
    // Must come first: bin is made relative to the working directory but put on PATH through dir,
    // so both have to name the same place by then.
    QvlTest::SetUp();
    mkdir("bin", 0755);
    WriteFile("bin/fakephone", kFakePhone);
    chmod("bin/fakephone", 0755);
    // Copied into a string before setenv, because the pointer getenv returns may not stay valid
    // after the change.
    saved_path = getenv("PATH");
    // Placed in front of the old path, so fakephone is found first and the script can still find
    // cat.
    setenv("PATH", (dir + "/bin:" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    QvlTest::TearDown();
  }

  void Settings(const std::string& lines) {
    // A modem that is set up but not there: dialing must never reach for it.
    WriteFile("qvl.ini", "COMPORT=2\r\nBASEADDRESS=$02F8\r\nCOM1=" + dir + "/no-modem\r\nCOM2=" +
                             dir + "/no-modem\r\n" + lines);
  }

  // Dials with keys answering each wait in turn; records every wait.
  void Dial(const std::string& number, std::vector<std::string> keys) {
    // Indexes and counts in the tests refer to the latest dial only.
    waits.clear();
    screen->on_idle = [this, keys]() mutable {
      waits.push_back({ScreenText(), ScreenRowText(25)});
      // The wait has just been added, so the first wait takes keys[0]. Spare keys are ignored, and
      // a wait beyond the last key is recorded but gets no answer.
      if (waits.size() <= keys.size()) screen->QueueKeys(keys[waits.size() - 1]);
    };
    DialNumber(number);
    screen->on_idle = nullptr;
  }

  // Waits count from 0. A wait that never happened gives false, so an EXPECT_FALSE on this means
  // something only after the number of waits has been checked.
  bool Saw(size_t wait, const std::string& text) const {
    return wait < waits.size() && waits[wait].screen.find(text) != std::string::npos;
  }

  std::string saved_path;
  std::vector<Wait> waits;
};

TEST_F(DialCommandTest, TheNumberReachesTheCommandAsOneWordAndTheHangUpFollowsTheKey) {
  Settings("DIALCOMMAND=fakephone dial --name \"My Phone\" tel:%n\r\n"
           "HANGUPCOMMAND=fakephone hangup\r\n");
  // Gives the screen a known content, so that comparing it before and after shows whether the
  // boxes put back what they covered.
  CurrentAttribute = 0x1F;
  ClearScreen();
  const std::string before = ScreenText();
  // The first Enter accepts the number, already shown with "1 " in front; the second closes the
  // pick-up box. The script copies its whole input into the log, so stdin[] means the command was
  // given an empty one.
  Dial("555-0100", {"\r", "\r"});
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_TRUE(Saw(0, "Phone number to dial:"));
  EXPECT_TRUE(Saw(0, "1 555-0100"));
  EXPECT_TRUE(Saw(1, "           Pick up phone..."));
  EXPECT_EQ(waits[1].help.substr(0, 37), " Dialing: \"1 555-0100\" on fakephone. ");
  // Dialed before the user is told to pick up; hung up only after the key.
  EXPECT_EQ(ReadFile("calls.log"),
            "fakephone [dial] [--name] [My Phone] [tel:1 555-0100] stdin[]\n"
            "fakephone [hangup] stdin[]\n");
  EXPECT_EQ(ScreenText(), before);
  EXPECT_FALSE(FileThere(dir + "/no-modem"));
}

TEST_F(DialCommandTest, WhatTheRecordHoldsNeverBecomesWordsOrShellSyntax) {
  Settings("DIALCOMMAND=fakephone %n\r\n");
  struct Case {
    std::string number;
    // Home and Del arrive as a zero byte and a code, so that row passes an explicit length;
    // without it the string would end at its first zero.
    std::string keys;  // in the number box
    std::string argument;
  } cases[] = {
      {"555 0100", "\r", "1 555 0100"},
      {"555\"0100'", "\r", "1 555\"0100'"},
      {"555; touch pwned", "\r", "1 555; touch pwned"},
      {"$(touch pwned) `touch pwned`", "\r", "1 $(touch pwned) `touch pwned`"},
      {std::string("555\r\n0100\x1b\0\x7f", 13), "\r", "1 5550100"},
      // Home, Del, Del: the "1 " goes, and a "-" typed in front stays the number's.
      {"555-0100", std::string("\0\x47\0\x53\0\x53-\r", 8), "-555-0100"},
  };
  for (const Case& c : cases) {
    // The script only appends, so the log is emptied for each row.
    WriteFile("calls.log", "");
    Dial(c.number, {c.keys, "\r"});
    // Comparing the whole log proves a single call with a single argument: a split number would
    // show as further brackets. No hang-up line follows, as no HANGUPCOMMAND is set.
    EXPECT_EQ(ReadFile("calls.log"), "fakephone [" + c.argument + "] stdin[]\n") << c.number;
  }
  // A shell that ran the touch from one of the numbers would have left this file behind.
  EXPECT_FALSE(FileThere("pwned"));
}

TEST_F(DialCommandTest, ACommandThatFailsIsToldAndNothingElseRuns) {
  struct Case {
    std::string setting;
    std::vector<std::string> lines;  // the message box's
  } cases[] = {
      {"fakephone fail %n", {"The dial command failed:", "fakephone: no phone is paired"}},
      {"fakephone quiet", {"The dial command failed:", "fakephone ended with exit status 4."}},
      {"no-such-phone %n",
       {"The dial command could not be started:", "no-such-phone: No such file or directory",
        "Check DIALCOMMAND= in qvl.ini."}},
      {"fakephone 'tel:%n",
       {"The dial command cannot be read:",
        "DIALCOMMAND= in qvl.ini has a quote that is never closed."}},
      {"'%n'",
       {"The dial command cannot be read:", "DIALCOMMAND= in qvl.ini must name its program before %n."}},
  };
  // Known book content, compared at the end to show that failed dials leave it alone.
  WriteFile("qvl.db", std::string(670, 'r'));
  for (const Case& c : cases) {
    Settings("DIALCOMMAND=" + c.setting + "\r\nHANGUPCOMMAND=fakephone hangup\r\n");
    WriteFile("calls.log", "");
    CurrentAttribute = 0x1F;
    ClearScreen();
    const std::string before = ScreenText();
    // Only the two settings that cannot be read contain a single quote. They are refused before
    // the number box opens, so their single wait is the message; the other rows pass the number
    // box first and wait twice.
    const bool unreadable = c.setting.find('\'') != std::string::npos;
    Dial("555-0100", unreadable ? std::vector<std::string>{"x"}
                                : std::vector<std::string>{"\r", "x", "x"});
    // The box waits for its key, then the screen is as it was: no pick-up, no hang-up.
    ASSERT_EQ(waits.size(), unreadable ? 1u : 2u) << c.setting;
    for (const std::string& line : c.lines) EXPECT_TRUE(Saw(waits.size() - 1, line)) << line;
    EXPECT_FALSE(Saw(waits.size() - 1, "Pick up phone")) << c.setting;
    EXPECT_EQ(waits.back().help.substr(0, 27), " Press any key to continue.");
    EXPECT_EQ(ScreenText(), before) << c.setting;
    // Each row sets a hang-up command, so its absence from the log shows that the failure stopped
    // the sequence. The log need not be empty, since the failing script records its own call.
    EXPECT_EQ(ReadFile("calls.log").find("hangup"), std::string::npos) << c.setting;
  }
  EXPECT_EQ(ReadFile("qvl.db"), std::string(670, 'r'));
  EXPECT_FALSE(FileThere(dir + "/no-modem"));
}

TEST_F(DialCommandTest, AHangUpThatFailsIsToldAfterThePickUp) {
  Settings("DIALCOMMAND=fakephone dial %n\r\nHANGUPCOMMAND=fakephone fail\r\n");
  // Three waits in order: the number box, the pick-up box, then the message, which takes the last
  // key.
  Dial("555-0100", {"\r", "\r", "x"});
  ASSERT_EQ(waits.size(), 3u);
  EXPECT_TRUE(Saw(1, "Pick up phone..."));
  EXPECT_TRUE(Saw(2, "The hang-up command failed:"));
  EXPECT_TRUE(Saw(2, "fakephone: no phone is paired"));
}

TEST_F(DialCommandTest, EscInTheNumberBoxRunsNothingAndAnEmptySettingIsTheModem) {
  Settings("DIALCOMMAND=fakephone %n\r\n");
  Dial("555-0100", {"\x1b"});
  EXPECT_EQ(waits.size(), 1u);
  // The script creates the log on its first call, so a missing file means it was not started.
  EXPECT_FALSE(FileThere("calls.log"));

  // Blank: the modem dials (and, as it is set up, opens its device).
  for (const char* blank : {"DIALCOMMAND=\r\n", "DIALCOMMAND=  \t\r\n"}) {
    Settings(blank);
    // Opening the missing device ends the program with a runtime error, so this dial runs in a
    // child process and the test reads the error text it leaves.
    const ChildResult r = RunInChild([this] { Dial("555-0100", {"\r", "\r"}); });
    EXPECT_NE(r.err.find("Runtime error"), std::string::npos) << blank;
    // The device path from Settings in the error shows that the blank setting led to the modem.
    EXPECT_NE(r.err.find("no-modem"), std::string::npos) << blank;
    EXPECT_FALSE(FileThere("calls.log"));
  }
}

}  // namespace

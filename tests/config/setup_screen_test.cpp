/*
 * Runs the modem setup form from queued keys and checks what it leaves in qvl.ini. The two text
 * conversions for the port are tested by themselves first. After that each case writes a settings
 * file, runs the form through RunWith, and compares the file or the form's field texts.
 */
#include "config/setup_screen.h"

#include "forms/form_engine.h"
#include "platform/headless_presenter.h"
#include "support/qvl_test.h"

namespace {

constexpr const char* kStored = "QVLFILE=qvl.db\r\nCOMPORT=3\r\nBASEADDRESS=$03E8\r\n";
// Key bytes as the BIOS gives them.
constexpr const char* kDown = "\0\x50";
constexpr const char* kEnd = "\0\x4f";

class SetupScreenTest : public QvlTest {
 protected:
  // Runs the screen with the keys and no others: a key too few ends in Esc, which cancels.
  void RunWith(const std::string& keys) {
    screen->QueueKeys(keys);
    RunSetupScreen();
    EXPECT_FALSE(screen->KeysPending());
    EXPECT_EQ(screen->starved, 0);
  }
};

// The two directions do not mirror each other: -1, no setting, is shown as "None", but only "none"
// in small letters converts to 0. Matching is exact, and any other text gives -1.
TEST_F(SetupScreenTest, PortTextsShownAndStored) {
  EXPECT_EQ(ComPortText(-1), "None");
  EXPECT_EQ(ComPortText(2), "COM2");
  EXPECT_EQ(ComPortText(0), "COM0");
  EXPECT_EQ(ComPortText(257), "COM257");
  const std::pair<const char*, int32_t> stored[] = {
      {"none", 0}, {"COM1", 1}, {"COM2", 2}, {"COM3", 3}, {"COM4", 4}, {"com2", -1},
      {"None", -1}, {"", -1},   {"COM5", -1}, {"COM0", -1}, {"COM2 ", -1},
  };
  for (auto [text, setting] : stored) EXPECT_EQ(ComPortSetting(text), setting) << text;
}

TEST_F(SetupScreenTest, WhatEachWayThroughTheFormStores) {
  // Both keys begin with a zero byte, so their length has to be given.
  const std::string down(kDown, 2), end(kEnd, 2);
  struct Case {
    const char* what;
    std::string keys;
    std::string ini;  // afterwards
  };
  // The list opens on none whatever port is stored, so two Downs reach COM2, and choosing a port
  // also fills in its address. Typing com2 gives -1, which leaves the stored port 3 alone while
  // the address becomes N/A. Five backspaces remove $02F8 before the new address is typed.
  const Case cases[] = {
      {"COM2 from the list, Enter through both fields, Ok", down + down + "\r\r\r\r",
       "QVLFILE=qvl.db\r\nCOMPORT=2\r\nBASEADDRESS=$02F8\r\n"},
      {"none", "\r\r\r\r", "QVLFILE=qvl.db\r\nCOMPORT=0\r\nBASEADDRESS=N/A\r\n"},
      {"Tab to type com2: the address is already N/A", "\tcom2\t\r\r",
       "QVLFILE=qvl.db\r\nCOMPORT=3\r\nBASEADDRESS=N/A\r\n"},
      {"an address typed in small letters", down + down + "\r\r" + end + "\b\b\b\b\b$02e8\r\r",
       "QVLFILE=qvl.db\r\nCOMPORT=2\r\nBASEADDRESS=$02E8\r\n"},
      {"Ctrl+Enter at once in the list", "\n\r", kStored},
      {"Cancel after choosing COM2", down + down + "\r\r\r\t\r", kStored},
  };
  for (const Case& c : cases) {
    WriteFile("qvl.ini", kStored);
    RunWith(c.keys);
    EXPECT_EQ(ReadFile("qvl.ini"), c.ini) << c.what;
  }
}

// Bad values must show as None. 4294967298 is 2 more than 32 bits can hold and must not wrap round
// to COM2.
TEST_F(SetupScreenTest, TheStoredSettingsStandInTheEmptyFields) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "None"},
      {"COMPORT=2\r\n", "COM2"},
      {"COMPORT=0\r\n", "COM0"},
      {"COMPORT=com2\r\n", "None"},
      {"COMPORT=\x01\xff\x1b\r\n", "None"},
      {"COMPORT=4294967298\r\n", "None"},
  };
  for (const auto& [ini, shown] : cases) {
    WriteFile("qvl.ini", ini + "BASEADDRESS=$02F8\r\n");
    RunWith("\n\r");
    EXPECT_EQ(FormRecord.texts[4].text, shown) << ini;
    EXPECT_EQ(FormRecord.texts[5].text, "$02F8");
  }
}

}  // namespace

/*
 * Runs the phone dialer against a pseudo-terminal standing in for a modem, and checks both what
 * the user sees and the exact bytes sent. A test writes its settings to qvl.ini, fills the serial
 * port table, then dials with scripted keys. Each time the program waits for a key, the idle hook
 * stores the screen, the help row and the modem bytes in a shared list, then queues the next key.
 * Port entries and settings must therefore be in place before dialing, and the list must be
 * cleared before a second dial in the same test.
 */
#include "dial/dialer.h"

#include <cstdint>
#include <vector>

#include "dial/dial_boxes.h"
#include "forms/field_editor.h"
#include "forms/form_engine.h"
#include "platform/headless_presenter.h"
#include "platform/serial_ports.h"
#include "screen/console.h"
#include "support/pty_modem.h"
#include "support/qvl_test.h"

namespace {

constexpr const char* kPickUp = "           Pick up phone...";

// What the user saw while the program waited for a key, and what the modem had by then.
struct Wait {
  std::string screen;
  std::string help;
  // Holds just the bytes that came since the previous read, because reading takes them from the
  // modem.
  std::string modem;
};

class DialerTest : public QvlTest {
 protected:
  // qvl.ini with COM2 (and COM1) on the pseudo-terminal, and the given settings.
  void Settings(const std::string& lines) {
    // Both ports lead to the same terminal, so the bytes can't tell which port was dialed; tests
    // look at the help row or the port table for that.
    WriteFile("qvl.ini", "COM1=" + modem.path() + "\r\nCOM2=" + modem.path() + "\r\n" + lines);
  }

  // Dials with keys answering each wait in turn; records every wait.
  void Dial(const std::string& number, std::vector<std::string> keys) {
    screen->on_idle = [this, keys]() mutable {
      waits.push_back({ScreenText(), ScreenRowText(25), modem.Read(SIZE_MAX, 30)});
      // The wait was pushed just above, so the first wait takes keys[0]. Waits left from an
      // earlier dial would shift this index and leave the program without its key.
      if (waits.size() <= keys.size()) screen->QueueKeys(keys[waits.size() - 1]);
    };
    DialNumber(number);
    screen->on_idle = nullptr;
  }

  PtyModem modem;
  std::vector<Wait> waits;
};

TEST_F(DialerTest, PortChoiceMovesDownToTheLowestPortWithoutAnAddress) {
  struct Case {
    uint16_t com1, com2, com3;
    uint8_t configured, chosen;
  };
  // A port below the configured one is chosen if its entry is 0, the lowest first; otherwise the
  // configured port stands. With COM1 at 0x3F8, COM2 and COM3 at 0 and COM4 configured, the choice
  // is 2, not 3.
  const Case cases[] = {
      {0x3F8, 0x2F8, 0x3E8, 4, 4}, {0, 0x2F8, 0x3E8, 4, 1},     {0x3F8, 0, 0x3E8, 4, 2},
      {0x3F8, 0, 0, 4, 2},         {0x3F8, 0x2F8, 0, 4, 3},     {0x3F8, 0x2F8, 0, 3, 3},
      {0x3F8, 0, 0x3E8, 2, 2},     {0x3F8, 0, 0x3E8, 1, 1},     {0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SetSerialPortEntry(1, c.com1);
    SetSerialPortEntry(2, c.com2);
    SetSerialPortEntry(3, c.com3);
    EXPECT_EQ(ChooseComPort(c.configured), c.chosen)
        << c.com1 << " " << c.com2 << " " << c.com3 << " for COM" << int{c.configured};
  }
}

TEST_F(DialerTest, SettingsItCannotUseGiveTheModemMessageAndSendNothing) {
  const char* settings[] = {
      "",                                        // nothing stored
      "COMPORT=0\r\nBASEADDRESS=$03F8\r\n",      // no modem
      "COMPORT=5\r\nBASEADDRESS=$03F8\r\n",
      "COMPORT=abc\r\nBASEADDRESS=$03F8\r\n",    // reads as -1: 255
      "COMPORT=99999999999\r\nBASEADDRESS=$03F8\r\n",
      "COMPORT=\r\nBASEADDRESS=$03F8\r\n",
      "COMPORT=2\r\n",
      "COMPORT=2\r\nBASEADDRESS=\r\n",
      "COMPORT=2\r\nBASEADDRESS=03F8\r\n",       // too short
      "COMPORT=2\r\nBASEADDRESS=$3F8\r\n",
      "COMPORT=2\r\nBASEADDRESS=$03f8\r\n",      // not as the setup screen stores it
      "COMPORT=2\r\nBASEADDRESS=$0G00\r\n",
      "COMPORT=2\r\nBASEADDRESS=N/A\r\n",
      "COMPORT=2\r\nBASEADDRESS=$\x01\xff\x80\x7f\r\n",
  };
  for (const char* s : settings) {
    waits.clear();
    Settings(s);
    SetSerialPortEntry(1, 0x3F8);
    CurrentAttribute = 0x1F;
    ClearScreen();
    const std::string before = ScreenText();
    Dial("555-0100", {"x"});
    // Stops the test here on failure, since the checks below index waits[0].
    ASSERT_EQ(waits.size(), 1u) << s;
    EXPECT_NE(waits[0].screen.find("Your modem information was not found."), std::string::npos)
        << s;
    EXPECT_NE(waits[0].screen.find("Choose \"Setup\" to define where your"), std::string::npos);
    EXPECT_EQ(waits[0].help.substr(0, 27), " Press any key to continue.");
    EXPECT_EQ(ScreenText(), before) << s;
    EXPECT_EQ(modem.Read(1, 30), "") << s;
    // A refused address must not get into the port table either.
    EXPECT_EQ(SerialPortEntry(2), 0) << s;
  }
}

TEST_F(DialerTest, DialsOnTheChosenPortAndHangsUpAfterTheKey) {
  // COM1 has an address, COM2 none: a configured COM4 is dialed as COM2.
  Settings("COMPORT=4\r\nBASEADDRESS=$02E8\r\n");
  SetSerialPortEntry(1, 0x3F8);
  CurrentAttribute = 0x1F;
  ClearScreen();
  const std::string before = ScreenText();
  Dial("555-0100", {"\r", "\r"});
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_NE(waits[0].screen.find("Phone number to dial:"), std::string::npos);
  EXPECT_NE(waits[0].screen.find("1 555-0100"), std::string::npos);
  EXPECT_EQ(waits[0].help.substr(0, 68),
            " Edit the number (if necessary) and hit enter.  Hit Esc to cancel.  ");
  EXPECT_EQ(waits[0].modem, "");
  // The dial command is at the modem before the user is told to pick up.
  EXPECT_NE(waits[1].screen.find(kPickUp), std::string::npos);
  EXPECT_NE(waits[1].screen.find("Hit Enter when dialing is finished."), std::string::npos);
  // The number box put "1 " before the number, and it is dialed that way.
  EXPECT_EQ(waits[1].modem, "ATDT1 555-0100\r\n");
  EXPECT_EQ(waits[1].help.substr(0, 66),
            " Dialing: \"1 555-0100\" on COM2, Base Address: $02E8 (744).        ");
  // The hang-up follows the last key, so no wait has collected it.
  EXPECT_EQ(modem.Read(6), "ATH0\r\n");
  // The configured address goes into the entry of the port chosen, 2, not of the configured COM4.
  EXPECT_EQ(SerialPortEntry(2), 0x2E8);
  EXPECT_EQ(ScreenText(), before);
}

TEST_F(DialerTest, LowEightBitsOfThePortCount) {
  // 257 is 0x101, whose low eight bits are 1, so COM1 is dialed.
  Settings("COMPORT=257\r\nBASEADDRESS=$03F8\r\n");
  SetSerialPortEntry(1, 0x3F8);
  Dial("555", {"\r", "\r"});
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_NE(waits[1].help.find("on COM1, Base Address: $03F8 (1016)."), std::string::npos);
  EXPECT_EQ(waits[1].modem, "ATDT1 555\r\n");
  EXPECT_EQ(modem.Read(6), "ATH0\r\n");
}

TEST_F(DialerTest, EscAndAnAddressWithoutDollarEndSilently) {
  Settings("COMPORT=2\r\nBASEADDRESS=$02F8\r\n");
  SetSerialPortEntry(1, 0x3F8);
  Dial("555-0100", {"\x1b"});
  EXPECT_EQ(waits.size(), 1u);
  EXPECT_EQ(modem.Read(1, 30), "");
  EXPECT_EQ(SerialPortEntry(2), 0);

  waits.clear();
  Settings("COMPORT=2\r\nBASEADDRESS=#02F8\r\n");
  Dial("555-0100", {"\r"});
  // A single wait means the pick-up box never came up.
  EXPECT_EQ(waits.size(), 1u);
  EXPECT_EQ(modem.Read(1, 30), "");
  EXPECT_EQ(SerialPortEntry(2), 0);
}

TEST_F(DialerTest, ControlCharactersInTheNumberNeverReachTheModem) {
  // Only the control bytes and 0x7F go; printable text such as ATH0 and +++ stays. The literal is
  // split after \x7f because a hex escape would swallow the digits that follow.
  EXPECT_EQ(DialableText(std::string("555\r\nATH0\x1b+++\x7f" "0100\x01", 19)),
            "555ATH0+++0100");
  Settings("COMPORT=2\r\nBASEADDRESS=$02F8\r\n");
  SetSerialPortEntry(1, 0x3F8);
  // An octal escape ends after three digits, so \001 is one byte and 0100 follows as text: nine
  // bytes in all.
  Dial(std::string("555\r\0010100", 9), {"\r", "\r"});
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[1].modem, "ATDT1 5550100\r\n");
  EXPECT_NE(waits[1].help.find("Dialing: \"1 5550100\" on COM2"), std::string::npos);
  EXPECT_EQ(modem.Read(6), "ATH0\r\n");
}

TEST_F(DialerTest, F2AndF3InTheLineEditorDialPhone1AndPhone2) {
  Settings("COMPORT=2\r\nBASEADDRESS=$02F8\r\n");
  SetSerialPortEntry(1, 0x3F8);
  FormField(10).value = "555-0100";
  FormField(11).value = "555-0199";
  AttachDialer();
  // F3, Enter in the number box, Enter in the pick-up box; the same for F2; Esc in the field.
  screen->QueueKeys(std::string("\0\x3d\r\r\0\x3c\r\r\x1b", 9));
  std::string text;
  EXPECT_EQ(EditField(3, 20, 10, "", text), ExitEscape);
  // F3 was pressed first, so field 11's number leads. Each call is 16 bytes of dialing and 6 of
  // hanging up, 44 for both.
  EXPECT_EQ(modem.Read(44), "ATDT1 555-0199\r\nATH0\r\nATDT1 555-0100\r\nATH0\r\n");
}

}  // namespace

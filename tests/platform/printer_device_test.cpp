#include "platform/printer_device.h"

#include "support/qvl_test.h"

namespace {

using PrinterDeviceTest = QvlTest;

TEST_F(PrinterDeviceTest, FileNameIsOpenedAsTyped) {
  // Nothing in the name reaches a shell: it is one file, named exactly so.
  for (const std::string name : {" lead.txt", "$(touch pwned).txt", "a;b|c>d&", "x`id`*?"}) {
    WriteFile(name, std::string(10'000, 'x'));
    PrintOutput out;
    PrintFileOpen(out, name);
    PrintWrite(out, "line\r\n");
    PrintClose(out);
    EXPECT_EQ(ReadFile(name), "line\r\n") << name;
  }
  EXPECT_FALSE(FileThere("pwned"));
  EXPECT_FALSE(FileThere("d&"));
  EXPECT_FALSE(FileThere("lead.txt"));
}

TEST_F(PrinterDeviceTest, CommandGetsEveryByteAndItsOutputGoesNowhere) {
  PrintOutput out;
  PrinterOpen(out, "LPT1.", "|echo chatter; cat > got.prn");
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent += "line " + std::to_string(i) + std::string("\r\n\f\x1b\0", 5);
  PrintWrite(out, sent);
  PrintClose(out);
  EXPECT_EQ(ReadFile("got.prn"), sent);
}

}  // namespace

#include "platform/printer_device.h"

#include "support/fake_print_queue.h"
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
  PrinterOpen(out, "LPT1.", "|echo chatter; cat > got.prn", "", std::nullopt);
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent += "line " + std::to_string(i) + std::string("\r\n\f\x1b\0", 5);
  PrintWrite(out, sent);
  PrintClose(out);
  EXPECT_EQ(ReadFile("got.prn"), sent);
}

TEST_F(PrinterDeviceTest, SystemQueueGetsTheTitleAsOneWord) {
  // No shell reads the title, and its control codes reach the queue as their glyphs.
  FakePrintQueue queue(dir);
  PrintOutput out;
  PrinterOpen(out, "LPT1.", "", "M\x81ller; touch pwned $(id) -d x\x1b[2J\n", std::nullopt);
  PrintWrite(out, "text\r\n");
  PrintClose(out);
  EXPECT_EQ(ReadFile("lp.args"), "2\n-t\nMüller; touch pwned $(id) -d x←[2J◙\n");
  EXPECT_EQ(ReadFile("lp.job"), "text\r\n");
  EXPECT_FALSE(FileThere("pwned"));
}

}  // namespace

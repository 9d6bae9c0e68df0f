#include "platform/serial_ports.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_file.h"
#include "support/pty_modem.h"
#include "support/qvl_test.h"

namespace {

class SerialPortsTest : public QvlTest {};

TEST_F(SerialPortsTest, TableTakesTheKernelsPortsAndStandsInForPortlessDevices) {
  // A sysfs of our own: ttyS1 reports an I/O port, ttyACM0 (USB) and the pty report none.
  mkdir("sys", 0755);
  mkdir("sys/ttyS1", 0755);
  mkdir("sys/ttyACM0", 0755);
  WriteFile("sys/ttyS1/port", "0x2F8\n");
  WriteFile("ttyS1", "");
  WriteFile("ttyACM0", "");
  symlink("ttyS1", "by-id-modem");
  PtyModem pty;
  LoadSerialPortTable({"by-id-modem", "ttyACM0", pty.path(), "missing"}, "sys");
  EXPECT_EQ(SerialPortEntry(1), 0x2F8);  // the link's target names the tty
  EXPECT_EQ(SerialPortEntry(2), 0x2F8);  // COM2's standard address
  EXPECT_EQ(SerialPortEntry(3), 0x3E8);
  EXPECT_EQ(SerialPortEntry(4), 0);
  EXPECT_EQ(SerialPortEntry(0), 0);
  EXPECT_EQ(SerialPortEntry(5), 0);
  SetSerialPortEntry(4, 0x2E8);
  SetSerialPortEntry(5, 0x1234);  // no such port: nothing to write
  EXPECT_EQ(SerialPortEntry(4), 0x2E8);
  EXPECT_EQ(StandardSerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(StandardSerialDevicePath(4), "/dev/ttyS3");

  // The devices are looked at on first use: an entry set first leaves the others the kernel's.
  LoadSerialPortTable({"by-id-modem", "ttyACM0", pty.path(), "missing"}, "sys");
  SetSerialPortEntry(4, 0x2E8);
  EXPECT_EQ(SerialPortEntry(1), 0x2F8);
  EXPECT_EQ(SerialPortEntry(3), 0x3E8);
  EXPECT_EQ(SerialPortEntry(4), 0x2E8);
}

TEST_F(SerialPortsTest, LinesLeaveRawAndWholeOnARawEightBitLine) {
  PtyModem modem;
  SerialDevice d;
  SerialOpen(d, modem.path());
  termios t{};
  ASSERT_EQ(tcgetattr(d.fd, &t), 0);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  SerialWriteLine(d, "ATDT1 555-0100");
  // Each line is at the far end before the next call: nothing waits in a buffer of ours.
  EXPECT_EQ(modem.Read(16), "ATDT1 555-0100\r\n");
  SerialWriteLine(d, "ATH0");
  SerialClose(d);
  EXPECT_EQ(modem.Read(6), "ATH0\r\n");
  EXPECT_EQ(d.fd, -1);
}

TEST_F(SerialPortsTest, APlainFileStandsInForAPort) {
  WriteFile("modem.log", "");
  SerialDevice d;
  SerialOpen(d, "modem.log");
  SerialWriteLine(d, "ATH0");
  SerialClose(d);
  EXPECT_EQ(ReadFile("modem.log"), "ATH0\r\n");
}

TEST_F(SerialPortsTest, EveryFailureStopsWithTheDosNumberAndThePath) {
  PtyModem modem;
  const std::string path = modem.path();
  struct Case {
    int nth;  // system call to fail: 1 open, 2 the first write, 3 close
    int err;
    int exit_code;
    std::string location;
  };
  const Case cases[] = {
      {1, ENOENT, 2, "open " + path + " (No such file or directory)"},
      {1, EACCES, 5, "open " + path + " (Permission denied)"},
      {1, EBUSY, 5, "open " + path},
      {2, EIO, 101, "write " + path + " (Input/output error)"},
      {3, EIO, 101, "close " + path},
  };
  for (const Case& c : cases) {
    ChildResult r = RunInChild([&] {
      InjectFileFault(c.nth, c.err);
      SerialDevice d;
      SerialOpen(d, path);
      SerialWriteLine(d, "ATDT1");
      SerialClose(d);
    });
    EXPECT_EQ(r.exit_code, c.exit_code) << c.nth << ": " << r.err;
    EXPECT_EQ(r.err.rfind("Runtime error " + std::to_string(c.exit_code) + " at " + c.location, 0),
              0u)
        << r.err;
  }
}

TEST_F(SerialPortsTest, RealFailuresOfOpenAndWrite) {
  ChildResult r = RunInChild([] {
    SerialDevice d;
    SerialOpen(d, "no-such-dir/ttyS9");
  });
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.err, "Runtime error 2 at open no-such-dir/ttyS9 (No such file or directory)\n");

  // The modem goes away between the dial and the hang-up.
  r = RunInChild([] {
    PtyModem modem;
    SerialDevice d;
    SerialOpen(d, modem.path());
    modem.Hangup();
    SerialWriteLine(d, "ATH0");
  });
  EXPECT_EQ(r.exit_code, 101) << r.err;
}

TEST_F(SerialPortsTest, ADeviceThatTakesNoMoreBytesFailsTheWriteAfterTheTimeout) {
  PtyModem modem;  // never read: the line fills up and stays full
  ChildResult r = RunInChild([&] {
    SetSerialWriteTimeoutForTest(200);
    SerialDevice d;
    SerialOpen(d, modem.path());
    SerialWriteLine(d, std::string(1 << 20, 'x'));
  });
  EXPECT_EQ(r.exit_code, 101) << r.err;
  EXPECT_EQ(r.err.rfind("Runtime error 101 at write " + modem.path() + " (no byte taken", 0), 0u)
      << r.err;
}

}  // namespace

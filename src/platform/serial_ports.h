#pragma once
// The PC's four serial ports: the table of their base I/O addresses as the BIOS keeps it, and
// the port devices opened by path for writing. A port device is set raw, 8 data bits, no
// parity, one stop bit, at the speed the system has for it, and every line leaves the program
// as it is written. Opening, writing and closing failures stop the program through the file
// layer's run-time error.
#include <array>
#include <cstdint>
#include <string>

constexpr int kSerialPorts = 4;

// Where COMk (1 to 4) is when the settings name no other device: /dev/ttyS0 to /dev/ttyS3.
std::string StandardSerialDevicePath(int port);
// The address a COM port has by convention: $03F8, $02F8, $03E8, $02E8.
uint16_t StandardSerialPortAddress(int port);

// Fills the table from the kernel: entry k is the I/O port of the device at device_paths[k-1]
// (sys_class_tty/NAME/port), the standard address of COMk when that device exists but has no
// I/O port (USB serial, a pseudo-terminal), 0 when it does not exist. The devices are looked at
// when the table is first used.
void LoadSerialPortTable(const std::array<std::string, kSerialPorts>& device_paths,
                         const std::string& sys_class_tty = "/sys/class/tty");
// Entry of COMk, 1 to 4; any other port reads 0 and is never written.
uint16_t SerialPortEntry(int port);
void SetSerialPortEntry(int port, uint16_t address);

struct SerialDevice {
  int fd = -1;
  std::string path;
};

// Opens write-only, without making the device the controlling terminal. A path that is not a
// terminal (a plain file standing in for the port) is written as it is.
void SerialOpen(SerialDevice& device, const std::string& path);
// Writes line and CR LF. A device that takes no byte for the write timeout fails the write.
void SerialWriteLine(SerialDevice& device, const std::string& line);
void SerialClose(SerialDevice& device);

// Every entry 0 and the write timeout back to its 10 seconds.
void ResetSerialPortsForTest();
void SetSerialWriteTimeoutForTest(int milliseconds);

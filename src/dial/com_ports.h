#pragma once
// The port devices "com1" to "com4" as this machine has them: /dev/ttyS0 to /dev/ttyS3,
// unless the settings COM1 to COM4 in qvl.ini name another device (a USB modem at
// /dev/ttyACM0, a pseudo-terminal).
#include <string>

#include "platform/serial_ports.h"

// The device path of COMk, 1 to 4, as the settings have it now.
std::string ComDevicePath(int port);
// The serial-port table as the kernel reports it for those devices: set up once, at start, and
// filled from the devices when a dial first needs it.
void LoadComPortTable();
// What stands guard over the device paths: for a path that is one of the folder's own files
// it answers what that file is, else the empty text. The files are known above this layer.
using ComPathGuard = std::string (*)(const std::string& path);
void GuardComDevicePaths(ComPathGuard check);
// Opens "com" + port for writing; a path the guard names stops with error 5 and writes nothing.
void OpenComDevice(SerialDevice& device, int port);

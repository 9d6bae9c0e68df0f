#include "dial/com_ports.h"

#include "config/ini_file.h"
#include "screen/video.h"

std::string ComDevicePath(int port) {
  const std::string setting = IniReadString("com" + NumberText(port), kIniFileName);
  return setting.empty() ? StandardSerialDevicePath(port) : setting;
}

void LoadComPortTable() {
  std::array<std::string, kSerialPorts> paths;
  for (int k = 1; k <= kSerialPorts; ++k) paths[k - 1] = ComDevicePath(k);
  LoadSerialPortTable(paths);
}

void OpenComDevice(SerialDevice& device, int port) { SerialOpen(device, ComDevicePath(port)); }

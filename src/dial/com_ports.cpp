#include "dial/com_ports.h"

#include "config/ini_file.h"
#include "screen/video.h"

namespace {

std::string ComSettingKey(int port) { return "com" + NumberText(port); }

// An empty setting leaves the port at the machine's own device.
std::string DevicePathFor(int port, const std::string& setting) {
  return setting.empty() ? StandardSerialDevicePath(port) : setting;
}

}  // namespace

std::string ComDevicePath(int port) {
  return DevicePathFor(port, IniReadString(ComSettingKey(port), kIniFileName));
}

void LoadComPortTable() {
  std::array<std::string, kSerialPorts> keys, paths;
  for (int k = 1; k <= kSerialPorts; ++k) keys[k - 1] = ComSettingKey(k);
  const std::vector<std::string> settings = IniReadStrings(keys, kIniFileName);
  for (int k = 1; k <= kSerialPorts; ++k) paths[k - 1] = DevicePathFor(k, settings[k - 1]);
  LoadSerialPortTable(paths);
}

void OpenComDevice(SerialDevice& device, int port) { SerialOpen(device, ComDevicePath(port)); }

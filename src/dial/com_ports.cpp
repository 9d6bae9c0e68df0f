#include "dial/com_ports.h"

#include <cerrno>

#include "config/ini_file.h"
#include "platform/dos_file.h"
#include "text/text_helpers.h"

namespace {

ComPathGuard guard = nullptr;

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

void GuardComDevicePaths(ComPathGuard check) { guard = check; }

void OpenComDevice(SerialDevice& device, int port) {
  const std::string path = ComDevicePath(port);
  // A setting naming one of the folder's files would have the dial string written over it.
  if (guard != nullptr)
    if (const std::string own = guard(path); !own.empty())
      DeviceFailure(DeviceOperation::Open, path, EACCES, own);
  SerialOpen(device, path);
}

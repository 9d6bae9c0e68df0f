#include "platform/serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos_file.h"
#include "platform/posix_io.h"

namespace {

constexpr int kDefaultWriteTimeoutMs = 10'000;
constexpr uint16_t kStandardAddresses[kSerialPorts] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

std::array<uint16_t, kSerialPorts> table{};
// The devices the table is to be filled from, looked at on the table's first use: a start that
// never dials reads nothing of them, and the first paint waits for none of it.
std::array<std::string, kSerialPorts> pending_paths;
std::string pending_sys_class_tty;
bool pending = false;
int write_timeout_ms = kDefaultWriteTimeoutMs;

bool ValidPort(int port) { return port >= 1 && port <= kSerialPorts; }

// The I/O port sysfs gives for a tty, "0x3F8"; 0 when it gives none.
uint16_t KernelPort(const std::string& sys_class_tty, const std::string& name) {
  const std::string file = sys_class_tty + "/" + name + "/port";
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[32] = {};
  ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 16);
  if (end == text || value > 0xFFFF) return 0;
  return static_cast<uint16_t>(value);
}

// What the table holds for a port whose device is at path.
uint16_t TableEntryFor(int port, const std::string& path, const std::string& sys_class_tty) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return 0;
  // /dev/serial/by-id/... and other links name the tty by its final name.
  std::string name = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    name = real;
    std::free(real);
  }
  name = name.substr(name.find_last_of('/') + 1);
  const uint16_t kernel_port = name.empty() ? 0 : KernelPort(sys_class_tty, name);
  return kernel_port != 0 ? kernel_port : StandardSerialPortAddress(port);
}

// The line as the port needs it: raw, 8N1, modem status lines ignored so that nothing waits
// for a carrier before the number is even dialed. The speed stays as the system has it.
bool SetRawLine(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return errno == ENOTTY || errno == EINVAL;
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE);
  t.c_cflag |= CS8 | CLOCAL;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::string StandardSerialDevicePath(int port) {
  return "/dev/ttyS" + std::to_string(ValidPort(port) ? port - 1 : 0);
}

uint16_t StandardSerialPortAddress(int port) {
  return ValidPort(port) ? kStandardAddresses[port - 1] : 0;
}

void LoadSerialPortTable(const std::array<std::string, kSerialPorts>& device_paths,
                         const std::string& sys_class_tty) {
  pending_paths = device_paths;
  pending_sys_class_tty = sys_class_tty;
  pending = true;
}

namespace {
void FillPendingTable() {
  if (!pending) return;
  pending = false;
  for (int k = 1; k <= kSerialPorts; ++k)
    table[k - 1] = TableEntryFor(k, pending_paths[k - 1], pending_sys_class_tty);
}
}  // namespace

uint16_t SerialPortEntry(int port) {
  FillPendingTable();
  return ValidPort(port) ? table[port - 1] : 0;
}

void SetSerialPortEntry(int port, uint16_t address) {
  FillPendingTable();
  if (ValidPort(port)) table[port - 1] = address;
}

void SerialOpen(SerialDevice& device, const std::string& path) {
  device = SerialDevice{-1, path};
  // Non-blocking, so that neither the open nor a write can hang on a port that never takes
  // its bytes; the writes wait in poll with a timeout instead.
  const int fd = SysOpen(path, O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) DeviceFailure(DeviceOperation::Open, path, errno);
  if (!SetRawLine(fd)) {
    const int err = errno;
    ::close(fd);
    DeviceFailure(DeviceOperation::Open, path, err);
  }
  device.fd = fd;
}

void SerialWriteLine(SerialDevice& device, const std::string& line) {
  if (device.fd < 0) DeviceFailure(DeviceOperation::Write, device.path, EBADF, "not open");
  const std::string bytes = line + "\r\n";
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = SysWrite(device.fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) errno = EAGAIN;
    if (errno != EAGAIN) DeviceFailure(DeviceOperation::Write, device.path, errno);
    // The timeout runs from the last byte the device took.
    pollfd p{device.fd, POLLOUT, 0};
    int ready;
    do ready = ::poll(&p, 1, write_timeout_ms);
    while (ready < 0 && errno == EINTR);
    if (ready < 0) DeviceFailure(DeviceOperation::Write, device.path, errno);
    if (ready == 0)
      DeviceFailure(DeviceOperation::Write, device.path, ETIMEDOUT,
                    "no byte taken for " + std::to_string(write_timeout_ms / 1000) + " seconds");
    if ((p.revents & POLLOUT) == 0) DeviceFailure(DeviceOperation::Write, device.path, EIO);
  }
}

void SerialClose(SerialDevice& device) {
  if (device.fd < 0) DeviceFailure(DeviceOperation::Close, device.path, EBADF, "not open");
  const int fd = device.fd;
  device.fd = -1;
  if (SysClose(fd) != 0) DeviceFailure(DeviceOperation::Close, device.path, errno);
}

void ResetSerialPortsForTest() {
  table.fill(0);
  pending = false;
  write_timeout_ms = kDefaultWriteTimeoutMs;
}

void SetSerialWriteTimeoutForTest(int milliseconds) { write_timeout_ms = milliseconds; }

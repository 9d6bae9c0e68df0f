#pragma once
// A pseudo-terminal standing in for a modem on a serial port: the program writes to the
// slave's path, the test reads what arrived from the master.
#include <string>

class PtyModem {
 public:
  PtyModem();
  ~PtyModem();
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

  const std::string& path() const { return path_; }
  // Everything that arrived, waiting up to timeout_ms for at least at_least bytes in all.
  std::string Read(size_t at_least, int timeout_ms = 2000);
  // The master's end goes away, as a modem that is unplugged.
  void Hangup();

 private:
  int master_ = -1;
  std::string path_;
};

#include "support/pty_modem.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

PtyModem::PtyModem() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
  path_ = ptsname(master_);
}

PtyModem::~PtyModem() { Hangup(); }

void PtyModem::Hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

std::string PtyModem::Read(size_t at_least, int timeout_ms) {
  std::string got;
  // The kernel moves bytes from the slave to the master a moment after they are written.
  for (int waited = 0; master_ >= 0; waited += 10) {
    char buf[4096];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    if (got.size() >= at_least || waited >= timeout_ms) break;
    usleep(10'000);
  }
  return got;
}

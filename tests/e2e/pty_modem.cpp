// A modem for the end-to-end tests: a pseudo-terminal whose slave path is written to the
// first argument; every byte the program sends to it is appended to the second. Runs until
// it is terminated.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qvl_pty_modem PATH_FILE LOG_FILE\n");
    return 2;
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
  int log = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (log < 0) return 1;
  // Written under another name and renamed, so the test never reads half a path.
  const std::string tmp = std::string(argv[1]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (f == nullptr) return 1;
  std::fprintf(f, "%s\n", ptsname(master));
  std::fclose(f);
  if (rename(tmp.c_str(), argv[1]) != 0) return 1;
  for (;;) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 50);
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      if (write(log, buf, static_cast<size_t>(n)) != n) return 1;
    } else if (n < 0 && errno == EIO) {
      usleep(20'000);  // no one has the slave open now
    }
  }
}

"""qvl on a real 80x25 pseudo-terminal, for the terminal benchmarks: start it, read what it
sends, measure its CPU."""
import os, pty, select, struct, time, fcntl, termios

ENV = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")


def spawn(argv, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, ENV)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_for(fd, seconds, until=None):
    """Bytes read within seconds, or until the pattern appears; with their arrival times."""
    data, stamps, end = b"", [], time.monotonic() + seconds
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], max(0, end - time.monotonic()))
        if not r:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
        stamps.append((time.monotonic(), len(chunk)))
        if until and until in data:
            break
    return data, stamps


def read_burst(fd, seconds, until=None, quiet=0.1):
    """A burst of output: up to the pattern, then on until the first quiet spell."""
    data, stamps = read_for(fd, seconds, until)
    while True:
        more, more_stamps = read_for(fd, quiet)
        if not more:
            break
        data += more
        stamps += more_stamps
    return data, stamps


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of its own inside this terminal, passing its output
through, and writes to it the bytes that lines of a FIFO ask for: hex bytes, with "+N" for a
pause of N milliseconds between two writes ("1b +5 4f50" is ESC, then 5 ms later "OP"). So a
test can split a key's sequence the way a slow link does. Exits with the program's status.

Usage: split_keys.py FIFO PROGRAM [ARG...]"""
import fcntl, os, pty, select, struct, sys, termios, time


def main():
    fifo, argv = sys.argv[1], sys.argv[2:]
    rows, cols = struct.unpack("HHHH", fcntl.ioctl(1, termios.TIOCGWINSZ, bytes(8)))[:2]
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    control = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    pending = b""
    while True:
        ready, _, _ = select.select([master, control], [], [], 0.2)
        if master in ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                break
            os.write(1, data)
        if control in ready:
            pending += os.read(control, 4096)
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                for word in line.decode().split():
                    if word.startswith("+"):
                        time.sleep(int(word[1:]) / 1000)
                    else:
                        os.write(master, bytes.fromhex(word))
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


if __name__ == "__main__":
    sys.exit(main())

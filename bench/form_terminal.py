#!/usr/bin/env python3
"""The record entry form on a real pseudo-terminal: bytes sent per key typed in a field against
the cells that key changed, and CPU while the form waits.

Baselines in the same run: the full paint of the form as it opens, and the cells each key
changes on the screen (typing at a field's end changes one cell: the filler becomes the
character; typing at the start of a text of n characters moves them all, n + 1 cells).
"""
import os, shutil, sys, tempfile

from pty_session import cpu_seconds, read_burst, read_for, spawn

qvl = os.path.abspath(sys.argv[1])
zips = os.path.abspath(sys.argv[2])
HOME = b"\x1b[H"  # the terminal's Home key

work = tempfile.mkdtemp(prefix="qvl-bench-")
try:
    shutil.copy(zips, os.path.join(work, "zips.db"))
    pid, fd = spawn([qvl], work)
    read_burst(fd, 5, until=b"Esc to quit.")
    os.write(fd, b"x")  # ends the welcome notice
    read_burst(fd, 1)
    os.write(fd, b"n")
    paint, _ = read_burst(fd, 3, until=b"Cancel.", quiet=0.3)

    def typed(key, count):
        """Mean bytes sent for each of count presses of key, one at a time."""
        total = 0
        for _ in range(count):
            os.write(fd, key)
            out, _ = read_burst(fd, 1, quiet=0.05)
            total += len(out)
        return total / count

    # First is 20 cells wide: 19 characters appended, then one typed at the start of the
    # 19 (20 cells move).
    append = typed(b"a", 19)
    os.write(fd, HOME)
    read_burst(fd, 1, quiet=0.05)
    insert = typed(b"b", 1)

    read_for(fd, 1)
    cpu0 = cpu_seconds(pid)
    idle, _ = read_for(fd, 10)
    cpu = cpu_seconds(pid) - cpu0

    os.write(fd, b"\x1b")
    read_for(fd, 0.3)
    os.write(fd, b"\r")  # Cancel
    read_burst(fd, 1)
    os.write(fd, b"\x1b")
    read_for(fd, 2)
    os.waitpid(pid, 0)

    print(f"full paint of the entry form: {len(paint)} bytes")
    print(f"key typed at a field's end (1 cell changed): {append:.1f} bytes "
          f"(ratio to the full paint {append / len(paint):.4f})")
    print(f"key typed at the start of 19 characters (20 cells changed): {insert:.1f} bytes, "
          f"{insert / 20:.1f} a cell (ratio to the full paint {insert / len(paint):.4f})")
    print(f"CPU while the form waits, 10 s: {cpu:.3f} s = {cpu / 10 * 100:.2f}% of one core, "
          f"{len(idle)} bytes sent")
finally:
    shutil.rmtree(work, ignore_errors=True)

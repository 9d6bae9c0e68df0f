#!/usr/bin/env python3
"""The main menu on a real pseudo-terminal: start-up time, bytes sent, CPU while it waits.

Runs qvl on an 80x25 pty in a fresh folder and reads everything it sends. Baselines in the same
run: the bytes of the first full paint of the screen (2000 cells), and the start of `clear`, a
program that only initialises the terminal and clears it.
"""
import os, shutil, sys, tempfile, time

from pty_session import cpu_seconds, read_burst, read_for, spawn

qvl = os.path.abspath(sys.argv[1])
zips = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None

work = tempfile.mkdtemp(prefix="qvl-bench-")
try:
    if zips:
        shutil.copy(zips, os.path.join(work, "zips.db"))
    else:
        open(os.path.join(work, "zips.db"), "wb").close()

    # Baseline start: a program that only sets up the terminal and clears it.
    clear = shutil.which("clear")
    t0 = time.monotonic()
    pid, fd = spawn([clear], work)
    read_for(fd, 2)
    os.waitpid(pid, 0)
    clear_ms = (time.monotonic() - t0) * 1000

    t0 = time.monotonic()
    pid, fd = spawn([qvl], work)
    # The first paint is the burst of output before the first quiet 100 ms.
    first, stamps = read_burst(fd, 5, until=b"Esc to quit.")
    last = stamps[-1][0] if stamps else time.monotonic()
    start_ms = (last - t0) * 1000
    first_paint = len(first)
    # Let the start-up notice run out, then let the menu wait with its clock.
    read_for(fd, 3.5)
    cpu0 = cpu_seconds(pid)
    idle, stamps = read_for(fd, 10)
    cpu = cpu_seconds(pid) - cpu0
    updates = len(stamps)
    # A menu pass through a command and back: a new record opened and cancelled (Esc, then
    # Enter on Cancel), and one that switches the book.
    os.write(fd, b"n")
    read_for(fd, 0.5)
    os.write(fd, b"\x1b")
    read_for(fd, 0.3)
    os.write(fd, b"\r")
    pass_same, _ = read_for(fd, 0.5)
    os.write(fd, b"d")
    pass_switch, _ = read_for(fd, 0.5)
    os.write(fd, b"\x1b")
    read_for(fd, 2)
    os.waitpid(pid, 0)

    # The later starts, in the folder now set up (the first start makes qvl.ini durably, and
    # the first after the book switch above puts the personal book back in it).
    again = []
    for _ in range(10):
        t0 = time.monotonic()
        pid, fd = spawn([qvl], work)
        _, stamps = read_burst(fd, 5, until=b"Esc to quit.")
        again.append(((stamps[-1][0] if stamps else time.monotonic()) - t0) * 1000)
        os.write(fd, b"x")
        read_for(fd, 0.3)
        os.write(fd, b"\x1b")
        read_for(fd, 2)
        os.waitpid(pid, 0)
    again = sorted(again[1:])
    again_ms = again[len(again) // 2]

    print(f"start to first drawn main screen: {start_ms:.1f} ms "
          f"(baseline `clear`: {clear_ms:.1f} ms, ratio {start_ms / clear_ms:.2f})")
    print(f"start in a folder already set up, median of 9: {again_ms:.1f} ms "
          f"(ratio to `clear` {again_ms / clear_ms:.2f}, goal <= 1.5)")
    print(f"full paint of the main screen: {first_paint} bytes")
    print(f"CPU while the menu waits, 10 s: {cpu:.3f} s = {cpu / 10 * 100:.2f}% of one core")
    per_update = len(idle) / updates if updates else 0
    print(f"clock updates in 10 s: {updates}, {len(idle)} bytes, {per_update:.1f} bytes each "
          f"(ratio to a full paint {per_update / first_paint:.4f})")
    print(f"menu drawn again after a cancelled new record: {len(pass_same)} bytes "
          f"(ratio {len(pass_same) / first_paint:.4f}); with a book switch: {len(pass_switch)} bytes "
          f"(ratio {len(pass_switch) / first_paint:.4f})")
finally:
    shutil.rmtree(work, ignore_errors=True)

#!/usr/bin/env python3
"""Wake-ups and CPU while qvl waits for a key, on a real 80x25 pseudo-terminal: the main menu
(its clock runs), the record entry form and the record list.

Wake-ups are the voluntary context switches of /proc/PID/status; CPU is the run time of
/proc/PID/schedstat, in nanoseconds, not the 10 ms ticks of /proc/PID/stat. The goals, printed
beside: at most 2 wake-ups a second (the clock's own changes: its colon turns twice a second)
and at most 0.05% of a core. QVL_IDLE_SECONDS sets the interval (60 by default).
"""
import os, shutil, sys, tempfile

from pty_session import read_burst, read_for, spawn

qvl = os.path.abspath(sys.argv[1])
zips = os.path.abspath(sys.argv[2])
seconds = float(os.environ.get("QVL_IDLE_SECONDS", "60"))
GOAL_WAKEUPS, GOAL_CPU = 2.0, 0.05


def field(capacity, text):
    return bytes([len(text)]) + text.encode() + bytes(capacity - len(text))


def record(number, last, first):
    caps = [5, 8, 20, 40, 60, 60, 60, 25, 2, 10, 25, 25, 25, 25, 60, 60, 60, 60, 10, 10]
    texts = [f"{number:05d}", "01/02/93", first, last, "", "", "", "Springfield", "IL"]
    return b"".join(field(c, texts[i] if i < len(texts) else "") for i, c in enumerate(caps))


def counters(pid):
    with open(f"/proc/{pid}/status") as f:
        switches = next(int(l.split()[1]) for l in f if l.startswith("voluntary_ctxt_switches"))
    with open(f"/proc/{pid}/schedstat") as f:
        run_ns = int(f.read().split()[0])
    return switches, run_ns


def measure(name, keys, ready):
    work = tempfile.mkdtemp(prefix="qvl-bench-")
    try:
        shutil.copy(zips, os.path.join(work, "zips.db"))
        with open(os.path.join(work, "qvl.db"), "wb") as book:
            for i, last in enumerate(["Abbott", "Baker", "Carter", "Davis", "Evans"], 1):
                book.write(record(i, last, "Al"))
        pid, fd = spawn([qvl], work)
        read_burst(fd, 5, until=b"Esc to quit.")
        os.write(fd, b"x")  # ends the welcome notice
        read_burst(fd, 1)
        if keys:
            os.write(fd, keys)
            read_burst(fd, 3, until=ready, quiet=0.3)
        read_for(fd, 1)
        s0, n0 = counters(pid)
        read_for(fd, seconds)
        s1, n1 = counters(pid)
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        wakeups = (s1 - s0) / seconds
        cpu = (n1 - n0) / 1e9 / seconds * 100
        print(f"{name:<18} {wakeups:6.2f} wake-ups/s (goal <= {GOAL_WAKEUPS:g})   "
              f"CPU {cpu:.4f}% of a core (goal <= {GOAL_CPU:g}%)   over {seconds:g} s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


measure("main menu", b"", None)
measure("record entry form", b"n", b"Cancel.")
measure("record list", b"e", b"[Enter].")

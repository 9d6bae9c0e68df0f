#!/usr/bin/env python3
"""Every state a power cut can leave on the disk while qvl runs a command, and whether the
folder's data survives each of them.

How it works: the command runs once on the real binary under `strace -f -y`, on a small
folder (made ready first by untraced steps where the command needs them, as the sync does). The calls on the folder's files (opens that create or truncate, writes, truncates,
flushes, creates, links, renames, unlinks) become a list of events. For every cut point (before
the first event, after each one) the explorer computes the states the disk may hold, checks
each of them in memory, then puts one state of each kind into a scratch folder and runs the
same command there.

The persistence model (what may be on the disk after a cut after event k):
- Nothing after the cut happened.
- A file's contents: every change before its last flush (fsync, fdatasync) before the cut is
  on the disk. The changes after that flush (writes, truncates, O_TRUNC) may be lost in whole
  or in part: the explorer keeps a prefix of them in the order made, the last one kept perhaps
  torn in half. (The model allows any subset; prefixes are enough to show a name that points
  at data not yet on the disk, and keep the count small.)
- A folder's entries: a create, link, rename or unlink is on the disk once its folder (each
  folder it touches) is flushed after it. Before that any subset of the pending ones may be
  there, each one whole, applied in the order made (one whose source is missing in that subset
  does nothing). Past 8 pending entries, prefixes and "all but one" stand in for all subsets.
- sync and syncfs flush everything. A file's flush does not make its name durable.
- States per cut point are capped (MAX_PER_CUT, sampled with a fixed seed).

The check, for each state: every book and qvl.ini are byte for byte the old one (before the
command) or the new one (after it), a missing file counting as a version; the cards kept
beside a book are new wherever the book is. Then for each kind of
state (which version each checked file is, and which other names are there) one state is
materialised and the command run on it again: the start and the command must succeed.

Usage: crash_states.py QVL [COMMAND...]  (default: every command in COMMANDS). With
CRASH_PRELOAD=lib.so the traced run has that library preloaded (the self-check of the test).
"""
import fnmatch, itertools, os, random, re, shutil, subprocess, sys, tempfile, time
from collections import namedtuple

MAX_PER_CUT = 256
MAX_RECOVERIES = 12

# A command: the folder's files it must keep whole, and either screen steps (keys, then the
# text that shows they were taken) in a tmux pane or a subcommand's arguments. Another
# command is one more line; the fixture's files are there for it to use.
# A command may first prepare the folder untraced: setup is a list of subcommands' arguments,
# or of ("write", name, bytes), run in order before the traced run.
# together: pairs of checked files of which the second must be new wherever the first is (the
# cards kept beside a book: the old book finds its own in the new cards file too).
Command = namedtuple("Command", "checked steps argv setup together", defaults=(None, None, (), ()))
BOOKS = ("qvl.ini", "qvl.db", "qvlbus.db", "qvlmisc.db")
CARD = b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;Ann;;;\r\nFN:Ann\r\nEND:VCARD\r\n"
COMMANDS = {
    "new": Command(BOOKS, steps=[("N", "Record Entry/Update Screen"), (["Ann", "Tab", "Name0100a", "C-j"], ">   OK   <"), ("Enter", "Esc to quit.")]),
    "edit": Command(BOOKS, steps=[("e", " Select "), ("Enter", "Record Entry/Update Screen"), (["Tab", "End", "BSpace", "Z", "C-j"], ">   OK   <"), ("Enter", "Esc to quit.")]),
    "delete": Command(BOOKS, steps=[("l", " Select "), (["Down", "Enter"], "Are You Sure?"), ("y", "Esc to quit.")]),
    "settings": Command(BOOKS, steps=[("D", " Business Records")]),
    "print-to-file": Command(BOOKS, steps=[("P", "Print to Printer #1, #2, or to a file?"), ("F", "Filename to print to:"), (["out.prn", "Enter"], "Hit the highlighted key")]),
    # The imported card holds more than its record: it is kept beside the book.
    "import": Command(BOOKS + ("qvl.crd",), argv=["import", "--book", "personal", "in.vcf"],
                      together=[("qvl.db", "qvl.crd")]),
    # A sync after a first one, in which the folder changed one card and added one and the
    # book gained a contact.
    "sync": Command(BOOKS + ("qvl.syn", "cards/*.vcf"), argv=["sync", "cards"],
                    setup=[["sync", "cards"], ("write", "cards/quorvel-record-00002.vcf", CARD % b"Changed"),
                           ("write", "cards/new.vcf", CARD % b"Added"), ["import", "in.vcf"]]),
}

TRACED = ("open,openat,creat,write,pwrite64,writev,pwritev,ftruncate,truncate,fsync,fdatasync,"
          "sync,syncfs,rename,renameat,renameat2,unlink,unlinkat,link,linkat,mkdir,mkdirat,"
          "lseek,chdir,close")


def record(number, last):
    """A 670-byte record: number and last name, every other byte 0."""
    return (b"\x05" + b"%05d" % number + bytes(30) + bytes([len(last)]) + last.encode()
            + bytes(670 - 37 - len(last)))


def make_fixture(folder):
    """Settings, a personal book of 200 records (its copy takes more than one write), a business book of 2, an import file."""
    book = b"".join(record(i, "Name%04d" % i) for i in range(1, 201))
    files = {
        "qvl.ini": b"QVLFILE=qvl.db\r\nCURRENTFILE=qvl.db\r\nBUSINESSFILE=qvlbus.db\r\n"
                   b"MISCFILE=qvlmisc.db\r\nNEXTNUMBER=203\r\n",
        "qvl.db": book,
        "qvlbus.db": record(201, "Business1") + record(202, "Business2"),
        "zips.db": b"",
        "in.vcf": b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Imported;Ida;;;\r\nFN:Ida Imported\r\n"
                  b"TEL:555-0100\r\nEMAIL:ida@example.org\r\nEND:VCARD\r\n",
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


    os.mkdir(os.path.join(folder, "cards"))


def read_folder(folder):
    """Every plain file below folder, by its path from there."""
    out = {}
    for where, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(where, name)
            if not os.path.islink(path):
                with open(path, "rb") as f:
                    out[os.path.relpath(path, folder)] = f.read()
    return out


def subfolders(folder):
    return [os.path.relpath(os.path.join(w, d), folder) for w, ds, _ in os.walk(folder) for d in ds]


def write_state(folder, state, dirs):
    """The folder emptied and filled with state (path -> bytes), its subfolders kept."""
    for where, ds, files in os.walk(folder):
        for name in files:
            os.unlink(os.path.join(where, name))
    for d in dirs:
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    for name, data in state.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


# --- running the command -------------------------------------------------------------------

class Run:
    """The command on the real binary in folder; prefix runs before it (strace)."""
    started = 0

    def __init__(self, qvl, cmd, folder, prefix=(), env=None):
        self.qvl, self.cmd, self.folder, self.prefix = qvl, cmd, folder, list(prefix)
        self.env = dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", **(env or {}))

    def go(self):
        """None when the command ran to its end and qvl exited 0, else what went wrong."""
        if self.cmd.argv is not None:
            p = subprocess.run(self.prefix + [self.qvl] + self.cmd.argv, cwd=self.folder,
                               env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60)
            return None if p.returncode == 0 else "exit %d: %s" % (p.returncode, p.stderr[-300:])
        # A server of its own for every run: one on the name of a server just killed can meet
        # it on its way out.
        Run.started += 1
        sock = "qvl-crash-%d-%d" % (os.getpid(), Run.started)
        tmux = ["tmux", "-L", sock]
        line = " ".join(shquote(a) for a in self.prefix + [self.qvl])
        # The environment reaches the pane through env(1): the server may be older than us.
        envs = ["%s=%s" % (k, v) for k, v in self.env.items() if k in ("LD_PRELOAD", "LC_ALL", "LANG")]
        shell = "env %s %s; echo EXIT=$?; sleep 60" % (" ".join(shquote(e) for e in envs), line)
        try:
            plain = {k: v for k, v in self.env.items() if k != "LD_PRELOAD"}  # for the pane only
            subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                                   "-c", self.folder, shell], check=True, env=plain)
            subprocess.run(tmux + ["set", "-g", "escape-time", "0"], capture_output=True)
            if not self.wait(tmux, "Esc to quit."):
                return "no main menu: " + self.screen(tmux)
            for keys, text in self.cmd.steps:
                subprocess.run(tmux + ["send-keys", "-t", "0"] + ([keys] if isinstance(keys, str) else keys))
                if not self.wait(tmux, text):
                    return "no '%s' after %s: %s" % (text, keys, self.screen(tmux))
            subprocess.run(tmux + ["send-keys", "-t", "0", "Escape"])
            if not self.wait(tmux, "EXIT="):
                return "did not end: " + self.screen(tmux)
            code = re.search(r"EXIT=(\d+)", self.screen(tmux)).group(1)
            return None if code == "0" else "exit %s: %s" % (code, self.screen(tmux))
        finally:
            subprocess.run(tmux + ["kill-server"], capture_output=True)

    @staticmethod
    def screen(tmux):
        p = subprocess.run(tmux + ["capture-pane", "-p", "-J", "-t", "0"], capture_output=True, text=True)
        return p.stdout.strip()

    def wait(self, tmux, text, seconds=20):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            screen = self.screen(tmux)
            if text in screen:
                return True
            if "EXIT=" in screen and text != "EXIT=":
                return False
            time.sleep(0.03)
        return False


def shquote(s):
    return "'" + s.replace("'", "'\\''") + "'"


# --- the trace ---------------------------------------------------------------------------------

HEX = re.compile(r"\\x([0-9a-f]{2})")
LINE = re.compile(r"^(\d+) +(\w+)\((.*)\) += (-?\d+)(?:<([^>]*)>)?")


def unhex(s):
    return bytes(int(h, 16) for h in HEX.findall(s))


def strings(args):
    """The quoted strings of an argument list, decoded."""
    return [unhex(s) for s in re.findall(r'"((?:\\x[0-9a-f]{2})*)"', args)]


def fd_path(arg):
    m = re.match(r"\s*(-?\d+|AT_FDCWD)<([^>]*)>", arg)
    return (m.group(1), unhex(m.group(2)).decode("utf-8", "surrogateescape")) if m else (None, None)


def read_trace(path):
    """Whole calls, with the unfinished and resumed halves of one call joined."""
    pending, calls = {}, []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(\d+) +(.*) <unfinished \.\.\.>$", line)
            if m:
                pending[m.group(1)] = m.group(2)
                continue
            m = re.match(r"^(\d+) +<\.\.\. \w+ resumed>(.*)$", line)
            if m:
                line = m.group(1) + " " + pending.pop(m.group(1), "") + m.group(2)
            m = LINE.match(line)
            if m and int(m.group(4)) >= 0:
                calls.append(m.groups())
    return calls


class Model:
    """Turns calls into events on inodes and folder entries within root."""

    def __init__(self, root, initial, dirs=()):
        self.root = os.path.realpath(root)
        self.names = {}      # path -> inode, as the running program sees them
        self.base = {}       # inode -> bytes before the command
        self.events = []     # ("data", ino, op, path) ("fsync", ino) ("dir", dirs, op) ("dirsync", dir) ("sync",)
        self.fds = {}        # (pid, fd) -> [inode, offset, append]
        self.cwd = {}
        self.dirs = {self.root} | {os.path.join(self.root, d) for d in dirs}
        for name, data in initial.items():
            self.new_inode(os.path.join(self.root, name), data)

    def new_inode(self, path, data=b""):
        ino = len(self.base)
        self.base[ino] = data
        self.names[path] = ino
        return ino

    def inside(self, path):
        return path is not None and (path == self.root or path.startswith(self.root + "/"))

    def resolve(self, pid, name, at=None):
        name = name.decode("utf-8", "surrogateescape")
        where = at if at else self.cwd.get(pid, self.root)
        return os.path.normpath(os.path.join(where, name))

    def dir_event(self, op, *paths):
        self.events.append(("dir", tuple(sorted({os.path.dirname(p) for p in paths})), op))

    def size(self, ino):
        return len(apply_all(self.base[ino], [e[2] for e in self.events if e[0] == "data" and e[1] == ino]))

    def feed(self, calls):
        for pid, name, args, ret, ret_path in calls:
            ret = int(ret)
            a = args.split(", ")
            fd, path = fd_path(a[0]) if a else (None, None)
            if name in ("open", "openat", "creat"):
                target = unhex(ret_path or "").decode("utf-8", "surrogateescape")
                if not self.inside(target):
                    continue
                flags = a[2 if name == "openat" else 1] if name != "creat" else "O_CREAT|O_TRUNC"
                if "O_DIRECTORY" in flags or target in self.dirs:
                    self.fds[(pid, str(ret))] = ["dir:" + target, 0, False]
                    continue
                if target not in self.names:
                    ino = self.new_inode(target)
                    self.dir_event(("create", target, ino), target)
                ino = self.names[target]
                if "O_TRUNC" in flags:
                    self.events.append(("data", ino, ("trunc", 0), target))
                self.fds[(pid, str(ret))] = [ino, 0, "O_APPEND" in flags]
            elif name in ("write", "pwrite64", "writev", "pwritev"):
                entry = self.fds.get((pid, fd))
                if entry is None and self.inside(path) and path in self.names:
                    entry = self.fds[(pid, fd)] = [self.names[path], self.size(self.names[path]), False]
                if entry is None or isinstance(entry[0], str):
                    continue
                data = b"".join(strings(args))[:ret] if name in ("writev", "pwritev") else strings(args)[0][:ret]
                if name.startswith("pwrite"):
                    offset = int(a[-1])
                else:
                    offset = self.size(entry[0]) if entry[2] else entry[1]
                    entry[1] = offset + ret
                self.events.append(("data", entry[0], ("write", offset, data), path))
            elif name == "lseek":
                entry = self.fds.get((pid, fd))
                if entry is not None:
                    entry[1] = ret
            elif name in ("ftruncate", "truncate"):
                if name == "ftruncate":
                    entry = self.fds.get((pid, fd))
                    ino = entry[0] if entry else None
                else:
                    ino = self.names.get(self.resolve(pid, strings(args)[0]))
                if ino is not None and not isinstance(ino, str):
                    self.events.append(("data", ino, ("trunc", int(a[-1])), path or ""))
            elif name in ("fsync", "fdatasync"):
                entry = self.fds.get((pid, fd))
                if entry is None and self.inside(path):
                    entry = ["dir:" + path, 0, False] if path in self.dirs else [self.names.get(path), 0, False]
                if entry is None or entry[0] is None:
                    continue
                if isinstance(entry[0], str):
                    self.events.append(("dirsync", entry[0][4:]))
                else:
                    self.events.append(("fsync", entry[0]))
            elif name in ("sync", "syncfs"):
                self.events.append(("sync",))
            elif name == "close":
                self.fds.pop((pid, fd), None)
            elif name == "chdir":
                self.cwd[pid] = self.resolve(pid, strings(args)[0])
            elif name in ("rename", "renameat", "renameat2", "link", "linkat"):
                names = strings(args)
                if name.endswith("at") or name == "renameat2":
                    src = self.resolve(pid, names[0], fd_path(a[0])[1])
                    dst = self.resolve(pid, names[1], fd_path(a[2])[1])
                else:
                    src, dst = self.resolve(pid, names[0]), self.resolve(pid, names[1])
                if not (self.inside(src) or self.inside(dst)) or src not in self.names:
                    continue
                kind = "rename" if name.startswith("rename") else "link"
                self.names[dst] = self.names[src]
                if kind == "rename":
                    del self.names[src]
                self.dir_event((kind, src, dst), src, dst)
            elif name in ("unlink", "unlinkat"):
                target = self.resolve(pid, strings(args)[0], fd_path(a[0])[1] if name == "unlinkat" else None)
                if target in self.names:
                    del self.names[target]
                    self.dir_event(("unlink", target), target)
            elif name in ("mkdir", "mkdirat"):
                target = self.resolve(pid, strings(args)[0], fd_path(a[0])[1] if name == "mkdirat" else None)
                if self.inside(target):
                    self.dirs.add(target)
                    self.dir_event(("mkdir", target), target)


def apply_all(data, ops):
    data = bytearray(data)
    for op in ops:
        if op[0] == "trunc":
            del data[op[1]:]
            data.extend(bytes(op[1] - len(data)))
        else:
            _, offset, chunk = op
            if len(data) < offset:
                data.extend(bytes(offset - len(data)))
            data[offset:offset + len(chunk)] = chunk
    return bytes(data)


def torn(op):
    if op[0] != "write" or len(op[2]) < 2:
        return None
    return ("write", op[1], op[2][:len(op[2]) // 2])


# --- the states ------------------------------------------------------------------------------

def states_at(model, initial_names, k, rng):
    """The disk states (name -> bytes) a cut after the first k events may leave."""
    events = model.events[:k]
    synced, dir_synced, all_synced = {}, {}, -1
    for i, e in enumerate(events):
        if e[0] == "fsync":
            synced[e[1]] = i
        elif e[0] == "dirsync":
            dir_synced[e[1]] = i
        elif e[0] == "sync":
            all_synced = i
    # Contents: the durable part and the choices for the pending part, per inode.
    durable, choices = {}, {}
    for ino, base in model.base.items():
        flushed = max(synced.get(ino, -1), all_synced)
        ops = [(i, e[2]) for i, e in enumerate(events) if e[0] == "data" and e[1] == ino]
        done = apply_all(base, [op for i, op in ops if i < flushed])
        pending = [op for i, op in ops if i > flushed]
        durable[ino] = done
        variants = []
        for j in sorted(set([0, len(pending)] + (list(range(1, len(pending))) if len(pending) <= 6
                                                  else [1, len(pending) // 2, len(pending) - 1]))):
            variants.append(pending[:j])
            if j < len(pending) and torn(pending[j]):
                variants.append(pending[:j] + [torn(pending[j])])
        choices[ino] = variants
    # Entries: the durable ones, the pending ones to choose among.
    entry_ops, pending_dir = [], []
    for i, e in enumerate(events):
        if e[0] != "dir":
            continue
        flushed = i < all_synced or all(dir_synced.get(d, -1) > i for d in e[1])
        entry_ops.append((i, e[2], flushed))
        if not flushed:
            pending_dir.append(i)
    if len(pending_dir) <= 8:
        dir_sets = [set(c) for n in range(len(pending_dir) + 1) for c in itertools.combinations(pending_dir, n)]
    else:
        dir_sets = [set(pending_dir[:n]) for n in range(len(pending_dir) + 1)]
        dir_sets += [set(pending_dir) - {p} for p in pending_dir]
    busy = [ino for ino in choices if len(choices[ino]) > 1]
    combos = [(d, c) for d in dir_sets for c in itertools.product(*(range(len(choices[i])) for i in busy))]
    if len(combos) > MAX_PER_CUT:
        combos = rng.sample(combos, MAX_PER_CUT)
    for kept, picks in combos:
        names = dict(initial_names)
        for i, op, flushed in entry_ops:
            if not flushed and i not in kept:
                continue
            if op[0] == "create":
                names[op[1]] = op[2]
            elif op[0] in ("rename", "link") and op[1] in names:
                names[op[2]] = names[op[1]]
                if op[0] == "rename":
                    del names[op[1]]
            elif op[0] == "unlink":
                names.pop(op[1], None)
        pick = dict(zip(busy, picks))
        yield {os.path.relpath(p, model.root): apply_all(durable[ino], choices[ino][pick.get(ino, 0)])
               for p, ino in names.items()}


def checked_names(patterns, *versions):
    """The files that patterns name (a pattern may hold * for any name in one folder)."""
    names = set().union(*versions)
    return [n for p in patterns for n in (sorted(fnmatch.filter(names, p)) if "*" in p else [p])]


def describe(event):
    if event[0] == "dir":
        return "%s %s" % (event[2][0], " -> ".join(os.path.basename(x) for x in event[2][1:] if isinstance(x, str)))
    if event[0] == "data":
        return "%s %s" % (event[2][0], os.path.basename(event[3]))
    return event[0]


def explore(qvl, name, cmd, preload=None):
    started = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="qvl-crash-")
    try:
        folder = os.path.join(scratch, "run")
        os.mkdir(folder)
        make_fixture(folder)
        for step in cmd.setup:
            if step[0] == "write":
                with open(os.path.join(folder, step[1]), "wb") as f:
                    f.write(step[2])
            else:
                err = Run(qvl, Command((), argv=step), folder).go()
                if err:
                    return ["%s: the setup %s failed: %s" % (name, " ".join(step), err)], 0
        old = read_folder(folder)
        dirs = subfolders(folder)
        log = os.path.join(scratch, "trace")
        env = {"LD_PRELOAD": preload} if preload else None
        err = Run(qvl, cmd, folder, ["strace", "-f", "-y", "-xx", "-qq", "-s", "16777216",
                                     "-e", "trace=" + TRACED, "-o", log], env).go()
        if err:
            return ["%s: the traced run failed: %s" % (name, err)], 0
        new = read_folder(folder)
        model = Model(folder, old, dirs)
        model.feed(read_trace(log))
        initial_names = {os.path.join(model.root, n): i for i, n in enumerate(old)}
        rng = random.Random(name)
        bad, kinds, checked = {}, {}, 0
        for k in range(len(model.events) + 1):
            for state in states_at(model, initial_names, k, rng):
                checked += 1
                kind = []
                for f in checked_names(cmd.checked, old, new, state):
                    got, versions = state.get(f), {"old": old.get(f), "new": new.get(f)}
                    which = [v for v, data in versions.items() if data == got]
                    if not which:
                        at = describe(model.events[k - 1]) if k else "the start"
                        sizes = bad.setdefault("cut after event %d (%s): %s is neither old nor new"
                                               % (k, at, f), set())
                        sizes.add("missing" if got is None else "%d bytes" % len(got))
                        break
                    kind.append(which[0])
                else:
                    for first, second in cmd.together:
                        if state.get(first) == new.get(first) != old.get(first) and \
                                state.get(second) == old.get(second) != new.get(second):
                            at = describe(model.events[k - 1]) if k else "the start"
                            bad.setdefault("cut after event %d (%s): %s is new but %s old" % (k, at, first, second),
                                           set()).add("%s" % second)
                    kind = (tuple(kind), tuple(sorted(set(state) - set(checked_names(cmd.checked, old, new, state)))))
                    kinds.setdefault(kind, state)
        failures = ["%s: %s (%s)" % (name, what, ", ".join(sorted(sizes))) for what, sizes in bad.items()]
        recovered = 0
        # Each state is put where the command ran: what a state names by its path (the sync's
        # folder) then means what it meant.
        for i, state in enumerate(list(kinds.values())[:MAX_RECOVERIES]):
            write_state(folder, state, dirs)
            err = Run(qvl, cmd, folder).go()
            if err:
                failures.append("%s: after a cut leaving %s the next run failed: %s" % (name, sorted(state), err))
            recovered += 1
        print("%s: %d events, %d crash states, %d kinds, %d runs after a cut, %.1f s"
              % (name, len(model.events), checked, len(kinds), recovered, time.monotonic() - started))
        if not any(e[0] in ("fsync", "dirsync", "sync") for e in model.events) and not failures:
            # A command that changes files must flush them; one that flushes nothing proves nothing.
            if any(old.get(f) != new.get(f) for f in checked_names(cmd.checked, old, new)):
                failures.append("%s: the trace holds no flush at all" % name)
        return failures, checked
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: crash_states.py QVL [COMMAND...]\n")
        return 2
    qvl = os.path.realpath(sys.argv[1])
    names = sys.argv[2:] or list(COMMANDS)
    failures = []
    for name in names:
        if name not in COMMANDS:
            sys.stderr.write("crash_states.py: no command %s\n" % name)
            return 2
        found, _ = explore(qvl, name, COMMANDS[name], os.environ.get("CRASH_PRELOAD"))
        failures += found
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

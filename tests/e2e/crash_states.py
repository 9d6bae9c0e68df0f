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
- A folder's entries: a create, link, rename, exchange (renameat2 with RENAME_EXCHANGE: two
  names trade their files in one step) or unlink is on the disk once its folder (each
  folder it touches) is flushed after it. Before that any subset of the pending ones may be
  there, each one whole, applied in the order made (one whose source is missing in that subset
  does nothing). Past 8 pending entries, prefixes and "all but one" stand in for all subsets.
- sync and syncfs flush everything. A file's flush does not make its name durable.
- States per cut point are capped (MAX_PER_CUT, sampled with a fixed seed).

The check, for each state: every book and qvl.ini are byte for byte the old one (before the
command) or the new one (after it), a missing file counting as a version, and so is each
book's backup (qvl.db~); the cards kept beside a book are new wherever the book is; a state
with a book that is new holds the book as it was before as that backup (an empty one for a
book made new), so an undo there takes the change back; and one without a card the sync
removes holds the new qvl.db~cards, the cards the sync keeps for that undo (as does one with
the new book). Then
for each kind of state (which version each checked file is, and which other names are there)
one state is materialised, names that were one file made one file again, and the command run
on it again: the start and the command must succeed, and where the command says how the
folder must then look (the sync: a second sync plans nothing, the book and the cards hold
every contact with every field the uncut run left, and the cards kept beside the book are the
ones it left; the undo: the two books are there, one
under each name, and the card folder as it goes with the book in place), it does.

Usage: crash_states.py QVL [COMMAND...]  (default: every command in COMMANDS). With
CRASH_PRELOAD=lib.so the traced run has that library preloaded (the self-check of the test).
"""
import fnmatch, glob, itertools, os, random, re, shutil, subprocess, sys, tempfile, time
from collections import namedtuple

MAX_PER_CUT = 256
MAX_RECOVERIES = 12

# A command: the folder's files it must keep whole, and either screen steps (keys, then the
# text that shows they were taken) in a tmux pane or a subcommand's arguments. Another
# command is one more line; the fixture's files are there for it to use.
# A command may first prepare the folder untraced: setup is a list of subcommands' arguments,
# ("write", name, bytes), ("edit", pattern, old bytes, new bytes: every one of them) or
# ("remove", pattern), run in order before the traced run; a pattern (* for any name in one
# folder) names one file.
# together: pairs of checked files of which the second must be new wherever the first is (the
# cards kept beside a book: the old book finds its own in the new cards file too).
# A command may also say how the folder must look once the run after a cut has ended: settled
# is called with the program, the folder and the files there before and after the uncut run,
# and tells what is wrong, or None.
# inject: an strace fault for the traced run only ("renameat2:error=EINVAL": a file system that
# cannot exchange two names).
Command = namedtuple("Command", "checked steps argv setup settled inject together",
                     defaults=(None, None, (), None, None, ()))
# The books and their backups, the pairs a new book must never be without the old one in.
PAIRS = tuple((book, book + "~") for book in ("qvl.db", "qvlbus.db", "qvlmisc.db"))
BOOKS = ("qvl.ini",) + tuple(name for pair in PAIRS for name in pair)
# The cards a sync removes, kept for undo: a new book, and a card gone from the folder, never
# without them.
REMOVED = "qvl.db~cards"
CARD = b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:%s;Ann;;;\r\nFN:Ann\r\nEND:VCARD\r\n"
# The e-mail a phone adds to the card of the imported contact, and a second contact imported.
IDA_EMAILS = b"EMAIL:ida@example.org\r\nEMAIL;TYPE=HOME:ida@home.example"
JO_CARD = b"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Second;Jo;;;\r\nFN:Jo Second\r\nEMAIL:jo@example.org\r\nEND:VCARD\r\n"


def record(number, last, birth=b""):
    """A 670-byte record: number, last name and birth date, every other byte 0."""
    r = bytearray(b"\x05" + b"%05d" % number + bytes(30) + bytes([len(last)]) + last.encode()
                  + bytes(670 - 37 - len(last)))
    r[648:649 + len(birth)] = bytes([len(birth)]) + birth
    return bytes(r)


# The business book's dates, as a first run of birthdays saw them and as the next one does.
DATED_BEFORE = record(201, "Business1", b"04/15/1986") + record(202, "Business2", b"12/31")
DATED_AFTER = record(201, "Business1", b"04/16/1986") + record(203, "Business3", b"02/29/1996")


# The field capacities of a 670-byte record, in order: RecordNo and ContactDate first.
FIELDS = (5, 8, 20, 40, 60, 60, 60, 25, 2, 10, 25, 25, 25, 25, 60, 60, 60, 60, 10, 10)


def book_contacts(data):
    """The records of a book as their field values, but for number and date, sorted."""
    contacts = []
    for at in range(0, len(data) - 669, 670):
        values, p = [], at
        for capacity in FIELDS:
            values.append(data[p + 1:p + 1 + min(data[p], capacity)])
            p += capacity + 1
        contacts.append(tuple(values[2:]))
    return sorted(contacts)


def card_contacts(files):
    """The cards of the folder as their lines but for those that carry a record number."""
    return sorted(tuple(sorted(l for l in data.split(b"\r\n") if not l.startswith((b"UID", b"X-QUORVEL-RECORDNO"))))
                  for name, data in files.items() if fnmatch.fnmatch(name, "cards/*.vcf"))


def cards_of(files):
    return {name: data for name, data in files.items() if fnmatch.fnmatch(name, "cards/*.vcf")}


def sync_settled(qvl, folder, old, new):
    """A sync finished after a cut leaves what the uncut one did: a second sync plans nothing, and
    every contact is on both sides with every field the uncut run gave it."""
    p = subprocess.run([qvl, "sync", "--dry-run", "cards"], cwd=folder, capture_output=True, timeout=60,
                       stdin=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
    if p.returncode != 0 or p.stdout:
        return "a second sync would still change things (exit %d): %s" % (p.returncode, (p.stdout + p.stderr)[-300:])
    now = read_folder(folder)
    if book_contacts(now.get("qvl.db", b"")) != book_contacts(new.get("qvl.db", b"")):
        return "the book's contacts are not those of the sync that ran to its end"
    if card_contacts(now) != card_contacts(new):
        return "the cards are not those of the sync that ran to its end"
    return None


def kept_cards(data):
    """The cards kept beside the book as it is (the cards file's new slot), by packed record number."""
    if not data or len(data) < 64 or data[-64:-56] != b"QVLCARD1":
        return {}
    at, count = int.from_bytes(data[-24:-16], "little"), int.from_bytes(data[-16:-8], "little")
    cards = {}
    for i in range(count):
        entry = data[at + 32 * i:at + 32 * i + 32]
        number, offset, length = (int.from_bytes(entry[j:j + 8], "little") for j in (0, 8, 16))
        cards[number] = data[offset:offset + length]
    return cards


def sync_kept_settled(qvl, folder, old, new):
    """As sync_settled, and the cards kept beside the book are those the uncut sync left, the
    e-mail the phone added among them."""
    if not any(b"ida@home.example" in card for card in kept_cards(new.get("qvl.crd")).values()):
        return "the uncut sync did not keep the e-mail added to the card"
    if kept_cards(read_folder(folder).get("qvl.crd")) != kept_cards(new.get("qvl.crd")):
        return "the kept cards are not those of the sync that ran to its end"
    return sync_settled(qvl, folder, old, new)


def undo_settled(qvl, folder, old, new):
    """An undo run again after a cut, finishing the cut one or taking its place (or redoing it,
    when it had ended), leaves the two books, one under each name: neither is lost; and the
    card folder as it goes with the book in place (the cards put back, or taken out again)."""
    now = read_folder(folder)
    if sorted([now.get("qvl.db"), now.get("qvl.db~")]) != sorted([new.get("qvl.db"), new.get("qvl.db~")]):
        return "the book and its backup are not the two books the undo trades"
    if cards_of(now) != cards_of(new if now.get("qvl.db") == new.get("qvl.db") else old):
        return "the cards are not those that go with the book in place"
    return None


def events_of(files):
    """The calendar folder's events as their lines but for the stamp of when each was written."""
    return {name: [l for l in data.split(b"\r\n") if not l.startswith(b"DTSTAMP")]
            for name, data in files.items() if fnmatch.fnmatch(name, "cal/*.ics")}


def calendar_settled(qvl, folder, old, new):
    """A calendar run finished after a cut leaves the events of the uncut one, and a second run
    plans nothing."""
    p = subprocess.run([qvl, "birthdays", "--all-books", "--calendar", "cal", "--dry-run"], cwd=folder,
                       capture_output=True, timeout=60, stdin=subprocess.DEVNULL,
                       env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
    if p.returncode != 0 or p.stdout:
        return "a second run would still change things (exit %d): %s" % (p.returncode, (p.stdout + p.stderr)[-300:])
    if events_of(read_folder(folder)) != events_of(new):
        return "the events are not those of the run that ran to its end"
    return None


UNDO_SETUP = [["sync", "cards"], ("write", "cards/new.vcf", CARD % b"Added"),
              ("edit", "qvl.db", record(5, "Name0005"), b""), ["sync", "cards"]]
UNDO_CHECKED = BOOKS + ("qvl.syn", "cards/*.vcf")

COMMANDS = {
    "new": Command(BOOKS, steps=[("N", "Record Entry/Update Screen"), (["Ann", "Tab", "Name0100a", "C-j"], ">   OK   <"), ("Enter", "Esc to quit.")]),
    "edit": Command(BOOKS, steps=[("e", " Select "), ("Enter", "Record Entry/Update Screen"), (["Tab", "End", "BSpace", "Z", "C-j"], ">   OK   <"), ("Enter", "Esc to quit.")]),
    "delete": Command(BOOKS, steps=[("l", " Select "), (["Down", "Enter"], "Are You Sure?"), ("y", "Esc to quit.")]),
    # The same on a contact whose card is kept (the import's, first in the list): the card
    # changes with the book.
    "edit-card": Command(BOOKS + ("qvl.crd",), setup=[["import", "in.vcf"]], together=[("qvl.db", "qvl.crd")],
                         steps=[("e", " Select "), ("Enter", "Record Entry/Update Screen"),
                                (["Tab", "End", "BSpace", "Z", "C-j"], ">   OK   <"), ("Enter", "Esc to quit.")]),
    "delete-card": Command(BOOKS + ("qvl.crd",), setup=[["import", "in.vcf"]], together=[("qvl.db", "qvl.crd")],
                           steps=[("l", " Select "), ("Enter", "Are You Sure?"), ("y", "Esc to quit.")]),
    "settings": Command(BOOKS, steps=[("D", " Business Records")]),
    "print-to-file": Command(BOOKS, steps=[("P", "Print to Printer #1, #2, or to a file?"), ("F", "Filename to print to:"), (["out.prn", "Enter"], "Hit the highlighted key")]),
    # The imported card holds more than its record: it is kept beside the book.
    "import": Command(BOOKS + ("qvl.crd",), argv=["import", "--book", "personal", "in.vcf"],
                      together=[("qvl.db", "qvl.crd")]),
    # A sync after a first one, in which each side changed a contact, added one and deleted
    # one, and the phone added an e-mail to a card kept beside its record: it writes, adds
    # (one from the card kept beside a record imported since) and removes cards, rewrites the
    # book with the kept cards, moves the counter and writes its state. The card it removes is
    # kept with the book's change.
    "sync": Command(BOOKS + ("qvl.syn", REMOVED, "qvl.crd", "cards/*.vcf"), argv=["sync", "cards"],
                    together=[("qvl.db", REMOVED), ("qvl.db", "qvl.crd")],
                    setup=[["import", "in.vcf"], ["sync", "cards"],
                           ("edit", "cards/*-00002.vcf", b"Name0002", b"Changed"),
                           ("edit", "cards/*-00203.vcf", b"EMAIL:ida@example.org", IDA_EMAILS),
                           ("write", "cards/new.vcf", CARD % b"Added"), ("remove", "cards/*-00004.vcf"),
                           ("write", "in2.vcf", JO_CARD), ["import", "in2.vcf"],
                           ("edit", "qvl.db", b"Name0003", b"Edited03"), ("edit", "qvl.db", record(5, "Name0005"), b"")],
                    settled=sync_kept_settled),
    # A sync that changes no record: it adds a card, removes one, which it keeps with the
    # book's last change (the import), and keeps the e-mail the phone added beside its record.
    "sync-cards-only": Command(BOOKS + ("qvl.syn", REMOVED, "qvl.crd", "cards/*.vcf"), argv=["sync", "cards"],
                               setup=[["import", "in.vcf"], ["sync", "cards"],
                                      ("edit", "cards/*-00203.vcf", b"EMAIL:ida@example.org", IDA_EMAILS),
                                      ("write", "cards/new.vcf", CARD % b"Added"),
                                      ("edit", "qvl.db", record(5, "Name0005"), b"")],
                               settled=sync_kept_settled),
    # The birthdays' calendar file and folder after a first run, in which one date moved, one
    # went and one came.
    "birthdays-ics": Command(BOOKS + ("dates.ics",), argv=["birthdays", "--all-books", "--ics", "dates.ics"],
                             setup=[("write", "qvlbus.db", DATED_BEFORE), ["birthdays", "--all-books", "--ics", "dates.ics"],
                                    ("write", "qvlbus.db", DATED_AFTER)]),
    "birthdays-calendar": Command(BOOKS + ("cal/*.ics", "cal/.qvl-calendar"),
                                  argv=["birthdays", "--all-books", "--calendar", "cal"],
                                  setup=[("write", "qvlbus.db", DATED_BEFORE), ["birthdays", "--all-books", "--calendar", "cal"],
                                         ("write", "qvlbus.db", DATED_AFTER)],
                                  settled=calendar_settled),
    # The undo of a sync that brought a card in and removed one: the state is fitted (the new
    # card's pair left out), the removed card put back, then the book and its backup trade
    # names; once in one step, once by links. The redo: the names traded back, then the card
    # taken out again.
    "undo": Command(UNDO_CHECKED, argv=["undo"], setup=UNDO_SETUP, settled=undo_settled),
    "undo-by-links": Command(UNDO_CHECKED, argv=["undo"], setup=UNDO_SETUP, settled=undo_settled,
                             inject="renameat2:error=EINVAL"),
    "redo": Command(UNDO_CHECKED, argv=["undo"], setup=UNDO_SETUP + [["undo"]], settled=undo_settled),
}

TRACED = ("open,openat,creat,write,pwrite64,writev,pwritev,ftruncate,truncate,fsync,fdatasync,"
          "sync,syncfs,rename,renameat,renameat2,unlink,unlinkat,link,linkat,mkdir,mkdirat,"
          "lseek,chdir,close")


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
    os.mkdir(os.path.join(folder, "cal"))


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


class State(dict):
    """A disk state, path -> bytes; links holds the groups of paths that name one file (a book
    and its backup, which a cut can leave as one)."""
    links = ()


def write_state(folder, state, dirs):
    """The folder emptied and filled with state, its subfolders kept, its files' links made."""
    for where, ds, files in os.walk(folder):
        for name in files:
            os.unlink(os.path.join(where, name))
    for d in dirs:
        os.makedirs(os.path.join(folder, d), exist_ok=True)
    for name, data in state.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    for group in getattr(state, "links", ()):
        for name in group[1:]:
            os.unlink(os.path.join(folder, name))
            os.link(os.path.join(folder, group[0]), os.path.join(folder, name))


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
                if name == "renameat2" and "RENAME_EXCHANGE" in a[-1]:
                    kind = "exchange"
                    self.names[src], self.names[dst] = self.names[dst], self.names[src]
                else:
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
            elif op[0] == "exchange" and op[1] in names and op[2] in names:
                names[op[1]], names[op[2]] = names[op[2]], names[op[1]]
            elif op[0] in ("rename", "link") and op[1] in names:
                names[op[2]] = names[op[1]]
                if op[0] == "rename":
                    del names[op[1]]
            elif op[0] == "unlink":
                names.pop(op[1], None)
        pick = dict(zip(busy, picks))
        state = State({os.path.relpath(p, model.root): apply_all(durable[ino], choices[ino][pick.get(ino, 0)])
                       for p, ino in names.items()})
        by_file = {}
        for p, ino in names.items():
            by_file.setdefault(ino, []).append(os.path.relpath(p, model.root))
        state.links = [sorted(group) for group in by_file.values() if len(group) > 1]
        yield state


def removed_unkept(cmd, old, new, state):
    """A card the run removes, gone in a state that lacks the new cards the run keeps for undo;
    None when there is none."""
    if REMOVED not in cmd.checked or old.get(REMOVED) == new.get(REMOVED) or state.get(REMOVED) == new.get(REMOVED):
        return None
    gone = sorted(n for n in cards_of(old) if n not in new and n not in state)
    return gone[0] if gone else None


def checked_names(patterns, *versions):
    """The files that patterns name (a pattern may hold * for any name in one folder)."""
    names = set().union(*versions)
    return [n for p in patterns for n in (sorted(fnmatch.filter(names, p)) if "*" in p else [p])]


def shown_state(names, versions, others):
    """A state told briefly: which version each checked file is (those of a folder counted), and the
    other names there."""
    parts, folders = [], {}
    for n, v in zip(names, versions):
        if os.path.dirname(n):
            folders.setdefault(os.path.dirname(n), []).append(v)
        else:
            parts.append("%s %s" % (n, v))
    parts += ["%s/: %d old, %d new" % (d, vs.count("old"), vs.count("new")) for d, vs in folders.items()]
    return "(" + ", ".join(parts) + "; also " + " ".join(others) + ")"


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
            if step[0] in ("edit", "remove"):
                paths = sorted(glob.glob(os.path.join(folder, step[1])))
                if len(paths) != 1:
                    return ["%s: the setup's %s names %d files" % (name, step[1], len(paths))], 0
                if step[0] == "remove":
                    os.unlink(paths[0])
                    continue
                with open(paths[0], "rb") as f:
                    data = f.read()
                if step[2] not in data:
                    return ["%s: the setup finds no %r in %s" % (name, step[2], step[1])], 0
                step = ("write", os.path.relpath(paths[0], folder), data.replace(step[2], step[3]))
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
        inject = ["-e", "inject=" + cmd.inject] if cmd.inject else []
        err = Run(qvl, cmd, folder, ["strace", "-f", "-y", "-xx", "-qq", "-s", "16777216",
                                     "-e", "trace=" + TRACED, "-o", log] + inject, env).go()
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
                    for book, backup in PAIRS:
                        before, after = old.get(book), new.get(book)
                        if book in cmd.checked and after != before and state.get(book) == after \
                                and state.get(backup) != (before or b""):
                            at = describe(model.events[k - 1]) if k else "the start"
                            bad.setdefault("cut after event %d (%s): %s is new beside a %s that is not the"
                                           " book before it" % (k, at, book, backup), set()).add(
                                "missing" if state.get(backup) is None else "%d bytes" % len(state[backup]))
                    gone = removed_unkept(cmd, old, new, state)
                    if gone:
                        at = describe(model.events[k - 1]) if k else "the start"
                        bad.setdefault("cut after event %d (%s): %s is gone beside a %s that is not the new one"
                                       % (k, at, gone, REMOVED), set()).add(
                            "missing" if state.get(REMOVED) is None else "%d bytes" % len(state[REMOVED]))
                    names = checked_names(cmd.checked, old, new, state)
                    kind = (tuple(kind), tuple(sorted(set(state) - set(names))))
                    kinds.setdefault(kind, (state, shown_state(names, *kind)))
        failures = ["%s: %s (%s)" % (name, what, ", ".join(sorted(sizes))) for what, sizes in bad.items()]
        recovered = 0
        # Each state is put where the command ran: what a state names by its path (the sync's
        # folder) then means what it meant.
        # Past MAX_RECOVERIES kinds, a sample spread over the cut points stands for them all.
        found = list(kinds.values())
        runs = min(len(found), MAX_RECOVERIES)
        for state, shown in [found[i * len(found) // runs] for i in range(runs)]:
            write_state(folder, state, dirs)
            err = Run(qvl, cmd, folder).go()
            if err:
                failures.append("%s: after a cut leaving %s the next run failed: %s" % (name, shown, err))
            elif cmd.settled:
                err = cmd.settled(qvl, folder, old, new)
                if err:
                    failures.append("%s: after a cut leaving %s and the next run, %s" % (name, shown, err))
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

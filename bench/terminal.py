#!/usr/bin/env python3
"""Measures the launcher through an 80x50 pseudo-terminal beside nnn on the same
folders: the first complete screen, bytes per cursor move, mark and resize, and
processor use at rest. Prints each program's figures and korvane/nnn ratios.

usage: bench/terminal.py [--build DIR] [--starts N] [--idle SECONDS] [--work DIR]
"""

import argparse
import codecs
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import termios
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROWS, COLUMNS = 50, 80
QUIET = 0.2        # output this long quiet ends a screen
KEYQUIET = 0.15    # output this long quiet ends the answer to one key
REFQUIET = 1.0     # the settled screen a start is measured against

# The DEC line-drawing set, as a terminal shows it after ESC ( 0.
LINES = dict(zip("jklmnqtuvwx`a~", "┘┐┌└┼─├┤┴┬│◆▒·"))
PLAIN = (None, None, False, False, False, False, False, False)
BOLD, DIM, ITALIC, UNDER, BLINK, REVERSE = range(2, 8)
FLAGS = {1: (BOLD, True), 2: (DIM, True), 3: (ITALIC, True), 4: (UNDER, True),
         5: (BLINK, True), 7: (REVERSE, True), 22: (BOLD, False), 23: (ITALIC, False),
         24: (UNDER, False), 25: (BLINK, False), 27: (REVERSE, False)}


class Screen:
    """The cells of a terminal of xterm's kind, fed with what a program writes;
    it also gives the answers a terminal sends to status and cursor requests."""

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.state, self.params = "ground", ""
        self.reset()

    def reset(self):
        """A screen as a terminal has it when it starts: blank, cursor home."""
        self.cells = [self.blankline() for _ in range(self.rows)]
        self.row = self.column = 0
        self.pending = False
        self.attr = PLAIN
        self.top, self.bottom = 0, self.rows - 1
        self.saved = (0, 0, PLAIN)
        self.appcursor = False
        self.linedrawing = False
        self.last = " "

    def blankline(self, attr=PLAIN):
        """One erased line."""
        return [(" ", attr)] * self.columns

    def resize(self, rows, columns):
        """Keeps the top left of what is shown, as xterm does."""
        cells = []
        for r in range(rows):
            line = self.cells[r] if r < len(self.cells) else []
            cells.append((line + [(" ", PLAIN)] * columns)[:columns])
        self.rows, self.columns = rows, columns
        self.cells = cells
        self.top, self.bottom = 0, rows - 1
        self.row, self.column = min(self.row, rows - 1), min(self.column, columns - 1)
        self.pending = False

    def text(self):
        """What the screen shows: characters and their colours, blanks by background."""
        return [tuple(c if c[0] != " " else (" ", c[1][1], c[1][REVERSE]) for c in line)
                for line in self.cells]

    def key(self, name):
        """The bytes the terminal sends for a cursor key in its current mode."""
        return (b"\x1bO" if self.appcursor else b"\x1b[") + {"up": b"A", "down": b"B",
                                                            "right": b"C", "left": b"D"}[name]

    def feed(self, data):
        """Takes output; returns the terminal's answers to any requests in it."""
        answers = []
        for ch in self.decoder.decode(data):
            if self.state == "ground":
                if ch == "\x1b":
                    self.state = "escape"
                elif ch < " " or ch == "\x7f":
                    self.control(ch)
                else:
                    self.put(ch)
            elif self.state == "escape":
                self.escape(ch)
            elif self.state == "csi":
                if " " <= ch <= "?":
                    self.params += ch
                elif "@" <= ch <= "~":
                    self.state = "ground"
                    answers.append(self.csi(self.params, ch))
                else:
                    self.control(ch)
            elif self.state == "osc":
                if ch == "\x07":
                    self.state = "ground"
                elif ch == "\x1b":
                    self.state = "oscend"
            elif self.state == "oscend":
                self.state = "ground"
            elif self.state == "charset":
                self.linedrawing = ch == "0" if self.params == "(" else self.linedrawing
                self.state = "ground"
        return b"".join(a for a in answers if a)

    def escape(self, ch):
        """The character after ESC: a sequence begins, or a short command."""
        self.state = "ground"
        if ch == "[":
            self.state, self.params = "csi", ""
        elif ch == "]":
            self.state = "osc"
        elif ch in "()*+":
            self.state, self.params = "charset", ch
        elif ch == "7":
            self.saved = (self.row, self.column, self.attr)
        elif ch == "8":
            self.row, self.column, self.attr = self.saved
            self.pending = False
        elif ch == "D":
            self.linefeed()
        elif ch == "E":
            self.column = 0
            self.linefeed()
        elif ch == "M":
            if self.row == self.top:
                self.scroll(-1)
            else:
                self.row = max(0, self.row - 1)
        elif ch == "c":
            self.reset()

    def control(self, ch):
        """Carriage return, line feed, backspace and tab; other controls do nothing."""
        if ch == "\r":
            self.column, self.pending = 0, False
        elif ch in "\n\x0b\x0c":
            self.linefeed()
        elif ch == "\b":
            self.column, self.pending = max(0, self.column - 1), False
        elif ch == "\t":
            self.column = min(self.columns - 1, (self.column // 8 + 1) * 8)
        elif ch == "\x1b":
            self.state = "escape"

    def put(self, ch):
        """One printed character, wrapping late at the last column as xterm does."""
        if self.pending:
            self.column, self.pending = 0, False
            self.linefeed()
        self.last = ch
        self.cells[self.row][self.column] = (LINES.get(ch, ch) if self.linedrawing else ch,
                                             self.attr)
        if self.column == self.columns - 1:
            self.pending = True
        else:
            self.column += 1

    def linefeed(self):
        """Down a line, scrolling the region at its bottom."""
        if self.row == self.bottom:
            self.scroll(1)
        elif self.row < self.rows - 1:
            self.row += 1

    def scroll(self, n, at=None):
        """Moves the lines from `at` (the region's top) to the region's bottom up
        by n, or down by -n, bringing in blank lines."""
        at = self.top if at is None else at
        region = self.cells[at:self.bottom + 1]
        n = max(-len(region), min(len(region), n))
        blank = [self.blankline(self.erased()) for _ in range(abs(n))]
        region = region[n:] + blank if n > 0 else blank + region[:len(region) + n]
        self.cells[at:self.bottom + 1] = region[:self.bottom + 1 - at]

    def erased(self):
        """The attributes of an erased cell: the background stays (xterm's bce)."""
        return (None, self.attr[1]) + PLAIN[2:]

    def erase(self, row, start, end):
        """Blanks columns start to end (not included) of one row."""
        self.cells[row][start:end] = [(" ", self.erased())] * (end - start)

    def csi(self, params, final):
        """One control sequence: cursor, erase, scroll, colours, modes and the
        requests that need an answer, which it returns."""
        private = params[:1] in ("?", ">", "=", "<")
        body = params[1:] if private else params
        nums = [int(p) if p.isdigit() else 0 for p in body.replace(":", ";").split(";")]
        first = nums[0] if nums else 0
        n = max(first, 1)
        if private:
            if final in "hl" and params[0] == "?":
                self.privatemode(nums, final == "h")
            return None
        self.pending = self.pending and final in "mnhlcrs"
        if final in "Hf":
            self.row = min(n, self.rows) - 1
            self.column = min(max(nums[1] if len(nums) > 1 else 1, 1), self.columns) - 1
        elif final == "A":
            self.row = max(0, self.row - n)
        elif final in "Be":
            self.row = min(self.rows - 1, self.row + n)
        elif final in "Ca":
            self.column = min(self.columns - 1, self.column + n)
        elif final == "D":
            self.column = max(0, self.column - n)
        elif final in "G`":
            self.column = min(n, self.columns) - 1
        elif final == "d":
            self.row = min(n, self.rows) - 1
        elif final == "K":
            start, end = {0: (self.column, self.columns), 1: (0, self.column + 1)}.get(
                first, (0, self.columns))
            self.erase(self.row, start, end)
        elif final == "J":
            if first == 0:
                self.erase(self.row, self.column, self.columns)
                rows = range(self.row + 1, self.rows)
            elif first == 1:
                self.erase(self.row, 0, self.column + 1)
                rows = range(0, self.row)
            else:
                rows = range(self.rows)
            for r in rows:
                self.erase(r, 0, self.columns)
        elif final == "X":
            self.erase(self.row, self.column, min(self.columns, self.column + n))
        elif final == "b":
            for _ in range(n):
                self.put(self.last)
        elif final == "m":
            self.sgr(nums)
        elif final == "r":
            self.top = max(first, 1) - 1
            self.bottom = min(nums[1] if len(nums) > 1 and nums[1] else self.rows, self.rows) - 1
            self.row = self.column = 0
        elif final in "LM" and self.top <= self.row <= self.bottom:
            self.scroll(-n if final == "L" else n, self.row)
        elif final in "ST":
            self.scroll(n if final == "S" else -n)
        elif final in "P@":
            line = self.cells[self.row]
            blank = [(" ", self.erased())] * n
            if final == "P":
                rest = line[self.column + n:] + blank
            else:
                rest = blank + line[self.column:]
            line[self.column:] = rest[:self.columns - self.column]
        elif final == "s":
            self.saved = (self.row, self.column, self.attr)
        elif final == "u":
            self.row, self.column, self.attr = self.saved
        elif final == "n" and first == 5:
            return b"\x1b[0n"
        elif final == "n" and first == 6:
            return b"\x1b[%d;%dR" % (self.row + 1, self.column + 1)
        elif final == "c" and first == 0:
            return b"\x1b[?62;22c"
        return None

    def privatemode(self, nums, on):
        """The DEC modes that change what is drawn or sent: cursor keys, the
        alternate screen (entered and left blank)."""
        for mode in nums:
            if mode == 1:
                self.appcursor = on
            elif mode in (47, 1047, 1049):
                for r in range(self.rows):
                    self.erase(r, 0, self.columns)

    def sgr(self, nums):
        """Colours and character attributes, 8, 16 and 256 colours and RGB."""
        attr = list(self.attr)
        i = 0
        while i < len(nums):
            p = nums[i]
            if p == 0:
                attr = list(PLAIN)
            elif p in FLAGS:
                slot, value = FLAGS[p]
                attr[slot] = value
                if p == 22:
                    attr[DIM] = False
            elif p in (38, 48) and i + 1 < len(nums):
                take = 3 if nums[i + 1] == 5 else 5
                attr[p == 48] = tuple(nums[i + 1:i + take])
                i += take - 1
            elif p in (39, 49):
                attr[p == 49] = None
            elif 30 <= p <= 37 or 40 <= p <= 47:
                attr[p >= 40] = p % 10
            elif 90 <= p <= 97 or 100 <= p <= 107:
                attr[p >= 100] = p % 10 + 8
            i += 1
        self.attr = tuple(attr)


class Program:
    """One program on a pseudo-terminal of its own, answered as a terminal
    would answer, its output counted and drawn on a Screen."""

    def __init__(self, argv, cwd, env, cpus=None, rows=ROWS, columns=COLUMNS):
        self.screen = Screen(rows, columns)
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.started = time.perf_counter()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in range(3):
                    os.dup2(slave, fd)
                os.closerange(3, 256)
                os.chdir(cwd)
                if cpus:
                    os.sched_setaffinity(0, cpus)
                os.execvpe(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.fd = master
        self.lastbyte = self.started
        self.written = 0
        self.ended = False

    def read(self, timeout):
        """One chunk of output within timeout (b"" when none came); the
        screen takes it and any request in it is answered at once."""
        if self.ended or not select.select([self.fd], [], [], max(timeout, 0))[0]:
            return b""
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            self.ended = True
            return b""
        self.lastbyte = time.perf_counter()
        self.written += len(chunk)
        answer = self.screen.feed(chunk)
        if answer:
            os.write(self.fd, answer)
        return chunk

    def settle(self, quiet):
        """Reads until the program has written nothing for quiet seconds;
        returns the number of bytes read."""
        before = self.written
        while self.read(quiet):
            pass
        return self.written - before

    def complete(self, reference, timeout=120):
        """Seconds from the start until the screen last became the reference
        screen, which it still shows after QUIET seconds of no output."""
        done = None
        while True:
            if self.read(QUIET if done is not None else 0.05):
                if self.screen.text() == reference:
                    done = self.lastbyte - self.started if done is None else done
                else:
                    done = None
            elif done is not None:
                return done
            elif self.ended or time.perf_counter() - self.started > timeout:
                self.stop()
                raise SystemExit("no complete screen from pid %d:\n%s"
                                 % (self.pid, showtext(self.screen.text())))

    def send(self, data):
        """Types data at the terminal."""
        os.write(self.fd, data)

    def resize(self, rows, columns):
        """Sets the pty's size, which sends SIGWINCH to the program."""
        self.screen.resize(rows, columns)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def cputicks(self):
        """Clock ticks of processor time the program has used, user and system."""
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def stop(self):
        """Asks the program to end and answers it until it has."""
        if self.fd is None:
            return
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        end = time.perf_counter() + 5
        while not self.ended and time.perf_counter() < end:
            self.read(0.1)
        if not self.ended:
            os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)
        self.fd = None


def showtext(text):
    """The characters of a screen as lines, for messages."""
    return "\n".join("".join(c[0] for c in line).rstrip() for line in text)


class Subject:
    """How to start one program on one folder."""

    def __init__(self, name, argv, cwd, env, mustshow):
        self.name, self.argv, self.cwd, self.env, self.mustshow = name, argv, cwd, env, mustshow
        self.reference = None

    def start(self, cpus=None):
        """The program started, on the given cores when cpus is set."""
        return Program(self.argv, self.cwd, self.env, cpus)

    def calibrate(self):
        """The screen the program settles on, read from one start with a
        long quiet; every timed start must reach the same screen."""
        p = self.start()
        while not p.ended and time.perf_counter() - p.started < 120:
            if (not p.read(REFQUIET) and p.lastbyte > p.started
                    and self.mustshow in showtext(p.screen.text())):
                break
        self.reference = p.screen.text()
        p.stop()
        if self.mustshow not in showtext(self.reference):
            raise SystemExit("%s never showed %s:\n%s"
                             % (self.name, self.mustshow, showtext(self.reference)))

    def firstscreen(self, cpus=None):
        """Seconds from the start to the settled screen, on cpus if set."""
        p = self.start(cpus)
        try:
            return p.complete(self.reference)
        finally:
            p.stop()


def environment(home, extra):
    """The same terminal, locale and scratch home for every program, and no
    settings of nnn's or drive maps from the caller's environment."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("NNN_", "LC_", "DOSDRIVES"))}
    env.update(TERM="xterm-256color", LANG="C.UTF-8", HOME=home)
    env.update(extra)
    return env


def subjects(build, folder, home, mustshow):
    """korvane and nnn on the same folder, nnn in its default light mode."""
    korvane = Subject("korvane", [os.path.join(build, "korvane")], folder,
                      environment(home, {"DOSDRIVES": "c=/;d=" + folder}), mustshow)
    nnn = Subject("nnn", ["nnn", folder], folder, environment(home, {}), mustshow)
    return korvane, nnn


def spread(ratios):
    """The median of per-pair ratios with their quartiles, so that a noisy
    sitting shows as a wide range rather than as a figure."""
    if len(ratios) < 2:
        return "%.2f" % ratios[0]
    low, mid, high = statistics.quantiles(ratios, n=4)
    return "%.2f (%.2f-%.2f)" % (statistics.median(ratios), low, high)


def paired(a, b, starts, cpus=None):
    """Start times of a and b in pairs, the order swapped from pair to pair;
    returns the median of each and the ratios a/b with their spread."""
    ta, tb = [], []
    for i in range(starts):
        if i % 2:
            tb.append(b.firstscreen(cpus))
            ta.append(a.firstscreen(cpus))
        else:
            ta.append(a.firstscreen(cpus))
            tb.append(b.firstscreen(cpus))
    return (statistics.median(ta), statistics.median(tb),
            spread([x / y for x, y in zip(ta, tb)]))


def keycosts(subject, setup, keys, count):
    """Mean bytes written for each of count presses of each key, after the
    setup keys; keys name cursor keys or give the bytes to send."""
    p = subject.start()
    try:
        p.complete(subject.reference)
        for key in setup:
            p.send(p.screen.key(key))
            p.settle(KEYQUIET)
        costs = {}
        for key in keys:
            total = 0
            for _ in range(count):
                p.send(key if isinstance(key, bytes) else p.screen.key(key))
                total += p.settle(KEYQUIET)
            costs[key] = total / count
        return costs
    finally:
        p.stop()


def resizecost(subject, count):
    """Mean bytes written for a resize, going from 80x50 to 100x50 and back."""
    p = subject.start()
    try:
        p.complete(subject.reference)
        total = 0
        for i in range(count):
            p.resize(ROWS, COLUMNS + 20 if i % 2 == 0 else COLUMNS)
            total += p.settle(QUIET)
        return total / count
    finally:
        p.stop()


def idleuse(group, seconds):
    """Processor use in percent of one core, and bytes written, of each
    started program over seconds of no input, all measured at once."""
    programs = [s.start() for s in group]
    try:
        for s, p in zip(group, programs):
            p.complete(s.reference)
        before = [(p.cputicks(), p.written) for p in programs]
        end = time.perf_counter() + seconds
        while time.perf_counter() < end:
            ready = select.select([p.fd for p in programs], [], [],
                                  max(0, end - time.perf_counter()))[0]
            for p in programs:
                if p.fd in ready:
                    p.read(0)
        hz = os.sysconf("SC_CLK_TCK")
        return [(100.0 * (p.cputicks() - t) / hz / seconds, p.written - w)
                for p, (t, w) in zip(programs, before)]
    finally:
        for p in programs:
            p.stop()


class Away:
    """Keeps this process, the terminal side, off the cores being measured
    while others are left."""

    def __init__(self, cpus):
        self.all = os.sched_getaffinity(0)
        self.rest = self.all - set(cpus)

    def __enter__(self):
        if self.rest:
            os.sched_setaffinity(0, self.rest)

    def __exit__(self, *exc):
        os.sched_setaffinity(0, self.all)


def coresets():
    """All the cores this process may use, two of them and one."""
    everything = sorted(os.sched_getaffinity(0))
    return [("all %d" % len(everything), everything), ("2", everything[:2]),
            ("1", everything[:1])]


def ratio(a, b):
    """a/b for the tables, or a dash where b is nothing."""
    return "%.2f" % (a / b) if b else "-"


def folders(work, counts):
    """The demo folder copied to work, and generated folders of count files."""
    demo = os.path.join(work, "demo")
    shutil.rmtree(demo, ignore_errors=True)
    shutil.copytree(os.path.join(TOP, "demo"), demo)
    made = [("demo", demo, "SCRIPTS")]
    for count in counts:
        made.append(("%d files" % count, makefolder(work, count), "SUB000"))
    return made


def makefolder(work, count):
    """A folder of count entries made by makedir.sh, kept for the next run."""
    folder = os.path.join(work, "files%d" % count)
    if not os.path.exists(os.path.join(folder, "korvane.ini")):
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([os.path.join(TOP, "bench", "makedir.sh"), folder, str(count)],
                       check=True)
    return folder


def main():
    """First screens, bytes per key and resize, and use at rest, in that order."""
    args = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    args.add_argument("--build", default=os.path.join(TOP, "build"))
    args.add_argument("--starts", type=int, default=11, help="paired starts per folder")
    args.add_argument("--idle", type=float, default=30.0, help="seconds at rest")
    args.add_argument("--work", default="/dev/shm/korvane-bench",
                      help="where the folders are made (tmpfs)")
    opts = args.parse_args()
    build = os.path.abspath(opts.build)
    if not shutil.which("nnn"):
        raise SystemExit("nnn is not installed")
    home = os.path.join(opts.work, "home")
    os.makedirs(home, exist_ok=True)
    print("cpus %d, terminal %dx%d, TERM=xterm-256color, nnn %s" % (
        len(os.sched_getaffinity(0)), COLUMNS, ROWS,
        subprocess.run(["nnn", "-V"], capture_output=True, text=True).stdout.strip()))

    print("\nfirst complete screen, median of %d paired starts" % opts.starts)
    print("%-14s %8s %12s %12s  %s" % ("folder", "cores", "korvane ms", "nnn ms",
                                       "korvane/nnn (quartiles)"))
    made = folders(opts.work, (10000, 100000))
    cores = coresets()
    for label, folder, mustshow in made:
        korvane, nnn = subjects(build, folder, home, mustshow)
        korvane.calibrate()
        nnn.calibrate()
        for cpulabel, cpus in cores if folder == made[-1][1] else cores[:1]:
            with Away(cpus):
                k, n, r = paired(korvane, nnn, opts.starts, cpus)
            print("%-14s %8s %12.1f %12.1f  %s" % (label, cpulabel, k * 1000, n * 1000, r))
            sys.stdout.flush()

    # The keys on the 10,000-file folder, with a full screen of names in both
    # programs: the launcher's cursor moves to its second column, all files,
    # since directories cannot be marked there; nnn marks whatever is under
    # its cursor. Both step the cursor on after a mark.
    korvane, nnn = subjects(build, made[1][1], home, made[1][2])
    korvane.calibrate()
    nnn.calibrate()
    presses = 10
    kc = keycosts(korvane, ["right"], ["down", "up", b" "], presses)
    nc = keycosts(nnn, [], ["down", "up", b" "], presses)
    kr, nr = resizecost(korvane, 6), resizecost(nnn, 6)
    print("\nbytes written, mean of %d presses or 6 resizes (80x50 <-> 100x50)" % presses)
    print("%-14s %12s %12s %16s" % ("action", "korvane", "nnn", "korvane/nnn"))
    for label, a, b in (("cursor down", kc["down"], nc["down"]),
                        ("cursor up", kc["up"], nc["up"]),
                        ("mark", kc[b" "], nc[b" "]),
                        ("resize", kr, nr)):
        print("%-14s %12.1f %12.1f %16s" % (label, a, b, ratio(a, b)))
    sys.stdout.flush()

    korvane, nnn = subjects(build, made[0][1], home, made[0][2])
    korvane.calibrate()
    nnn.calibrate()
    (ku, kb), (nu, nb) = idleuse([korvane, nnn], opts.idle)
    print("\nat rest on the demo folder for %.0f s, both at once" % opts.idle)
    print("%-14s %12s %12s %16s" % ("", "korvane", "nnn", "korvane/nnn"))
    print("%-14s %12.3f %12.3f %16s" % ("cpu %", ku, nu, ratio(ku, nu)))
    print("%-14s %12d %12d %16s" % ("bytes", kb, nb, ratio(kb, nb)))


if __name__ == "__main__":
    main()

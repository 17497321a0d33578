"""Drives a real program in a private tmux server, as a person would: keys
and SGR mouse reports into the pane, the screen read back with colours."""

import os
import re
import shlex
import subprocess
import tempfile
import time

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


class Pane:
    """One program in one tmux pane of a fixed size."""

    def __init__(self, argv, cwd, env=None, columns=80, rows=50, term="xterm-256color",
                 jobcontrol=False):
        self.socket = "korvane-e2e-%d-%d" % (os.getpid(), int(time.time() * 1000) % 100000000)
        self.state = tempfile.mkdtemp(prefix="korvane-e2e-")
        self.columns, self.rows = columns, rows
        conf = os.path.join(self.state, "tmux.conf")
        with open(conf, "w") as f:
            f.write("set -sg escape-time 0\nset -g status off\n"
                    "set -g default-terminal %s\nset -g history-limit 5000\n" % term)
        environment = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        environment.update(env or {})
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in environment.items())
        self.statusfile = os.path.join(self.state, "status")
        self.sttyfile = os.path.join(self.state, "stty")
        # The shell records the program's exit status and the terminal's
        # settings after it, then stays so the screen can still be read.
        # With job control, a stopped program's settings are recorded too,
        # and Enter brings it back to the foreground.
        run = "cd %s && env %s %s" % (shlex.quote(cwd), exports, " ".join(shlex.quote(a) for a in argv))
        if jobcontrol:
            run = "set -m; %s; stty -g > %s.stopped; read _; fg" % (run, self.sttyfile)
        script = ("stty -g > %s.before; %s; echo $? > %s; stty -g > %s; exec sleep 100000"
                  % (self.sttyfile, run, self.statusfile, self.sttyfile))
        self.tmux("-f", conf, "new-session", "-d", "-s", "t", "-x", str(columns),
                  "-y", str(rows), "sh", "-c", script)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-u", "-L", self.socket] + list(args),
                              capture_output=True, text=True, check=check).stdout

    def close(self):
        self.tmux("kill-server", check=False)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def keys(self, *names):
        """tmux key names: Down, Enter, Space, F1, IC, DC, Escape, Tab..."""
        for name in names:
            self.tmux("send-keys", "-t", "t", name)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)

    def mouse(self, column, row, button=0, release=False, motion=False):
        """An SGR report at a 0-based cell; button 0 left, 2 right, 3 none."""
        code = button + (32 if motion else 0)
        self.type("\x1b[<%d;%d;%d%s" % (code, column + 1, row + 1, "m" if release else "M"))

    def resize(self, columns, rows):
        """The window made another size, as a person drags it."""
        self.columns, self.rows = columns, rows
        self.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def lines(self):
        return self.text().split("\n")

    def cells(self):
        """The screen as rows of (character, foreground, background, bold)."""
        raw = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t")
        rows = []
        # capture-pane sends only changes: colours carry over from line to line
        fg, bg, bold = None, None, False
        for line in raw.split("\n")[: self.rows]:
            row = []
            pos = 0
            for m in SGR.finditer(line):
                for ch in line[pos:m.start()]:
                    row.append((ch, fg, bg, bold))
                pos = m.end()
                fg, bg, bold = applysgr(m.group(1), fg, bg, bold)
            for ch in line[pos:]:
                row.append((ch, fg, bg, bold))
            rows.append(row)
        return rows

    def waitfor(self, predicate, timeout=10.0, what="the screen"):
        """Polls the screen: there is no 'wait until idle'."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.text()
            if predicate(screen):
                return screen
            time.sleep(0.05)
        raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.text()))

    def waittext(self, needle, timeout=10.0):
        return self.waitfor(lambda s: needle in s, timeout, repr(needle))

    def status(self, timeout=10.0):
        """The program's exit status, once it has ended."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.sttyfile) and os.path.getsize(self.sttyfile) > 0:
                with open(self.statusfile) as f:
                    return int(f.read().strip())
            time.sleep(0.05)
        raise AssertionError("the program did not end; screen:\n" + self.text())

    def sttykept(self, when=""):
        """True when the line settings after the program (or, when is
        ".stopped", while it was stopped) equal those before."""
        with open(self.sttyfile + ".before") as a, open(self.sttyfile + when) as b:
            return a.read() == b.read()

    def stopped(self, timeout=5.0):
        """Waits until a job-control run has seen its program stop."""
        deadline = time.time() + timeout
        path = self.sttyfile + ".stopped"
        while time.time() < deadline:
            if os.path.exists(path) and os.path.getsize(path) > 0:
                return
            time.sleep(0.05)
        raise AssertionError("the program did not stop; screen:\n" + self.text())

    def flags(self):
        """mouse any-motion, SGR mouse and alternate-screen flags of the pane."""
        out = self.tmux("display", "-p", "-t", "t",
                        "#{mouse_all_flag} #{mouse_sgr_flag} #{alternate_on}")
        return tuple(int(x or 0) for x in out.split())

    def pid(self):
        return int(self.tmux("display", "-p", "-t", "t", "#{pane_pid}"))


def applysgr(params, fg, bg, bold):
    """Folds one SGR sequence into the current colours."""
    codes = [int(c) if c else 0 for c in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg, bold = None, None, False
        elif c == 1:
            bold = True
        elif c == 22:
            bold = False
        elif 30 <= c <= 37:
            fg = c - 30
        elif 90 <= c <= 97:
            fg = c - 90 + 8
        elif 40 <= c <= 47:
            bg = c - 40
        elif 100 <= c <= 107:
            bg = c - 100 + 8
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            if c == 38:
                fg = codes[i + 2]
            else:
                bg = codes[i + 2]
            i += 2
        elif c == 39:
            fg = None
        elif c == 49:
            bg = None
        i += 1
    return fg, bg, bold

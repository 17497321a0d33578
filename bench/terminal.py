#!/usr/bin/env python3
"""Measures the programs through a pseudo-terminal of 80x50, side by side
with nnn on the same folder: bytes written for a cursor move and for a full
redraw, time to the first complete screen, and processor use while idle.

usage: bench/terminal.py [BUILD_DIR]   (nnn must be installed: apt-get install nnn)
"""

import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUIET = 0.3


class Program:
    """One program on its own pty, its output counted."""

    def __init__(self, argv, cwd, env, rows=50, columns=80):
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.lastbyte = self.started

    def read(self, timeout):
        """Reads what arrives within timeout; returns the bytes."""
        got = b""
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return got
            r, _, _ = select.select([self.fd], [], [], left)
            if not r:
                return got
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                return got
            if not chunk:
                return got
            got += chunk
            self.lastbyte = time.monotonic()

    def settle(self):
        """Reads until the program has been quiet for a while."""
        got = b""
        while True:
            chunk = self.read(QUIET)
            if not chunk:
                return got
            got += chunk

    def until(self, needle, timeout=10):
        """Time from the start until needle is on the screen and output stops."""
        seen = b""
        end = time.monotonic() + timeout
        while needle not in seen and time.monotonic() < end:
            seen += self.read(0.05)
        rest = self.settle()
        if needle not in seen + rest:
            raise SystemExit("never saw %r" % needle)
        return self.lastbyte - self.started, len(seen + rest)

    def send(self, data):
        os.write(self.fd, data)

    def cputicks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def idle(self, seconds=10):
        """Processor use in percent over seconds of no input."""
        hz = os.sysconf("SC_CLK_TCK")
        before = self.cputicks()
        time.sleep(seconds)
        return 100.0 * (self.cputicks() - before) / hz / seconds

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.fd)


def democopy():
    copy = tempfile.mkdtemp(prefix="korvane-bench-")
    shutil.copytree(os.path.join(TOP, "demo"), copy, dirs_exist_ok=True)
    return copy


def environment(extra):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.update(extra)
    return env


def fullgrid(build):
    """Bytes of the first grid of a full table: 300 entries, every cell used."""
    folder = tempfile.mkdtemp(prefix="korvane-bench-full-")
    try:
        shutil.copy(os.path.join(TOP, "demo", "korvane.ini"), folder)
        for i in range(300):
            open(os.path.join(folder, "FILE%04d.TXT" % i), "w").close()
        p = Program([os.path.join(build, "korvane")], folder,
                    environment({"DOSDRIVES": "c=/;d=" + folder}))
        _, size = p.until(b"FILE0299")
        p.stop()
        return size
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def firstscreen(argv, cwd, env, needle, starts=15):
    """The median time from start to the first complete screen."""
    times = []
    for _ in range(starts):
        p = Program(argv, cwd, env)
        times.append(p.until(needle)[0])
        p.stop()
    return sorted(times)[len(times) // 2]


def measure(name, argv, cwd, env, needle, down=b"\x1b[B"):
    first = firstscreen(argv, cwd, env, needle)
    p = Program(argv, cwd, env)
    _, firstbytes = p.until(needle)
    p.send(down)
    move = p.settle()
    p.send(down)
    move2 = p.settle()
    # A real resize: every cell must be drawn again.
    fcntl.ioctl(p.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 100, 0, 0))
    os.kill(p.pid, signal.SIGWINCH)
    redraw = p.settle()
    cpu = p.idle()
    p.stop()
    return {"name": name, "first": first, "firstbytes": firstbytes,
            "move": (len(move) + len(move2)) / 2, "redraw": len(redraw), "idle": cpu}


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build"))
    copy = democopy()
    try:
        results = [measure("korvane", [os.path.join(build, "korvane")], copy,
                           environment({"DOSDRIVES": "c=/;d=" + copy}), b"SCRIPTS")]
        if shutil.which("nnn"):
            results.append(measure("nnn", ["nnn", "-d", copy], copy,
                                   environment({"NNN_OPTS": ""}), b"SCRIPTS", down=b"j"))
        print("%-8s %12s %12s %12s %14s %10s" % ("program", "first ms", "first bytes",
                                                  "bytes/move", "resize bytes", "idle %"))
        for r in results:
            print("%-8s %12.1f %12d %12.0f %14d %10.2f" % (r["name"], r["first"] * 1000,
                  r["firstbytes"], r["move"], r["redraw"], r["idle"]))
        print("korvane: bytes of a full 300-entry grid: %d" % fullgrid(build))
        if len(results) == 2:
            k, n = results
            print("ratios korvane/nnn: first screen %.2f, bytes per move %.2f, idle %s"
                  % (k["first"] / n["first"], k["move"] / max(n["move"], 1),
                     "%.2f" % (k["idle"] / n["idle"]) if n["idle"] else "both %.2f%%" % k["idle"]))
    finally:
        shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()

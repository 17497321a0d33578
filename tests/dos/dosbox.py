"""Runs DOS programs in DOSBox, headless, on a fresh C: folder: the .COM
files at its root, the fixture files in C:\\WORK, one batch file of steps."""
import os
import shutil
import subprocess
import tempfile

BUILD = os.environ.get("KORVANE_DOS_BUILD", os.path.join(os.path.dirname(__file__), "../../build-dos"))

CONF = """[sdl]
output=surface
[dosbox]
machine=svga_s3
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
"""

# BIOS key words for the driver's buffer: scan code and character.
KEYS = {"down": "5000", "up": "4800", "right": "4D00", "space": "3920",
        "enter": "1C0D", "escape": "011B", "insert": "5200", "f1": "3B00"}


class Drive:
    """A C: folder for one DOSBox session, removed again by close()."""

    def __init__(self, files=None):
        self.root = tempfile.mkdtemp(prefix="korvane-dos.")
        self.work = os.path.join(self.root, "WORK")
        os.mkdir(self.work)
        for name in ("KORVANE.COM", "TILMORSK.COM", "TESTRUN.COM", "UNITTEST.COM"):
            source = os.path.join(BUILD, name)
            if os.path.exists(source):
                shutil.copy(source, self.root)
        for name, data in (files or {}).items():
            self.write(name, data)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.replace("\n", "\r\n").encode("cp437")
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)

    def read(self, name):
        path = os.path.join(self.work, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def run(self, steps, timeout=60):
        """Runs the DOS command lines of steps from C:\\WORK in one session."""
        lines = ["@echo off", "cd WORK"] + list(steps) + ["cd \\", "exit"]
        with open(os.path.join(self.root, "STEPS.BAT"), "wb") as f:
            f.write("\r\n".join(lines).encode("ascii") + b"\r\n")
        conf = os.path.join(self.root, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(CONF)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        subprocess.run(["timeout", str(timeout), "dosbox", "-conf", conf,
                        "-c", "mount c " + self.root, "-c", "c:", "-c", "STEPS.BAT"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=self.root, check=False)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def testrun(program, flags="-", keys=(), redirect=None):
    """The driver's command line for program with keys in the buffer."""
    words = ["C:\\TESTRUN.COM", flags, "C:\\" + program] + [KEYS.get(k, k) for k in keys]
    line = " ".join(words)
    return line + (" > " + redirect if redirect else "")


class Screen:
    """SCREEN.DMP: BIOS mode, rows, then the character and attribute cells."""

    def __init__(self, data):
        self.mode, self.rows = data[0], data[1]
        self.cells = data[2:]

    def text(self, row, column=0, width=80):
        start = (row * 80 + column) * 2
        return bytes(self.cells[start:start + width * 2:2]).decode("cp437")

    def attribute(self, row, column=0):
        return self.cells[(row * 80 + column) * 2 + 1]

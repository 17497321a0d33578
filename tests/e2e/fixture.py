"""A small drive for the end-to-end runs: a configuration whose commands
log what they were given, files of several kinds, a list file."""

import os
import shutil
import tempfile

# DOS colour numbers as the terminal shows them (DOS order is not ANSI's).
DOS_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

# rest: black on cyan; marked and cursor: white on red; directories: yellow on blue
COLOURS = [3, 0, 4, 15, 1, 14]
REST = (DOS_TO_ANSI[0], DOS_TO_ANSI[3])
MARKED = (DOS_TO_ANSI[15], DOS_TO_ANSI[4])
DIRECTORY = (DOS_TO_ANSI[14], DOS_TO_ANSI[1])

LOGGER = 'printf "%s|%s\\n" "$1" "$2" >> "$KORVANE_LOG"\n'


def config(sections):
    """A configuration file: the six colours, a title, then the sections."""
    lines = [str(c) for c in COLOURS] + ["end-to-end fixture"]
    for template, patterns in sections:
        lines.append(template)
        lines.extend(patterns)
    lines.append("-")
    return "\r\n".join(lines) + "\r\n"


SECTIONS = [
    ("sh d:\\LOG.SH run1 %", ["*.TXT", "*.SH"]),
    ("sh d:\\LOG.SH run2 %", ["*.TXT"]),
]


class Drive:
    """A temporary folder mapped as drive D:, holding the fixture."""

    def __init__(self, program="korvane"):
        self.root = tempfile.mkdtemp(prefix="korvane-drive-")
        self.log = os.path.join(self.root, "..", os.path.basename(self.root) + ".log")
        self.log = os.path.abspath(self.log)
        self.write("LOG.SH", LOGGER)
        self.write(program + ".ini", config(SECTIONS))
        for d in ("ALPHA", "BETA", "BETA/INNER"):
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        for name in ("ONE.TXT", "TWO.TXT", "THREE.TXT", "RUN.SH"):
            self.write(name, "text of %s\r\n" % name)
        self.write("BETA/DEEP.TXT", "deep\r\n")
        self.write("BETA/IN.SH", "echo in\n")
        self.write("FAVS.-O-", "d:\\ALPHA\\\r\nA1.TXT\r\nA2.TXT\r\nd:\\BETA\\\r\nDEEP.TXT\r\n")
        self.write("ALPHA/A1.TXT", "a1\r\n")
        self.write("ALPHA/A2.TXT", "a2\r\n")

    def write(self, rel, content, binary=False):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with (open(path, "wb") if binary else open(path, "w", newline="")) as f:
            f.write(content)

    def read(self, rel):
        with open(os.path.join(self.root, rel), "rb") as f:
            return f.read()

    def env(self):
        # no configuration of the user's own may stand in for a missing one
        return {"DOSDRIVES": "d=" + self.root, "KORVANE_LOG": self.log,
                "XDG_CONFIG_HOME": self.root + ".none"}

    def runs(self):
        """The lines LOG.SH wrote: 'runN|host path'."""
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.rstrip("\n") for line in f]

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)
        if os.path.exists(self.log):
            os.unlink(self.log)

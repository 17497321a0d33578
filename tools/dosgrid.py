#!/usr/bin/env python3
"""Draws docs/dosgrid.png: KORVANE.COM on a copy of the demo in DOSBox,
its screen and font plane read back at the first idle key poll and drawn
by dosscreen. Needs build-dos, build/dosscreen and dosbox."""
import os
import shutil
import subprocess
import sys

top = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(top, "tests/dos"))
from dosbox import Drive, testrun  # noqa: E402

# Into DOCS, then a file marked with the cursor on the next one.
KEYS = sys.argv[1:] or ["down", "down", "enter", "down", "space"]


def main():
    out = os.path.join(top, "docs/dosgrid.png")
    d = Drive()
    try:
        shutil.copytree(os.path.join(top, "demo"), d.work, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("run"))
        d.run([testrun("KORVANE.COM", "d", KEYS)])
        for name in ("SCREEN.DMP", "FONT.DMP"):
            if d.read(name) is None:
                sys.exit("no " + name + " came back")
        subprocess.run([os.path.join(top, "build/dosscreen"), os.path.join(d.work, "SCREEN.DMP"),
                        os.path.join(d.work, "FONT.DMP"), out], check=True)
    finally:
        d.close()
    print(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The DOS programs' figures: the size of each .COM file, and the
conventional memory a command has while KORVANE.COM runs it (MEM at the
prompt against MEM run from the grid). Needs build-dos and dosbox."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "../tests/dos"))
from dosbox import BUILD, Drive, testrun  # noqa: E402

INI = "1\n7\n4\n14\n2\n15\nmemory\nmem %\n*.TXT\n-\n"


def freekb(text):
    found = re.search(rb"(\d+) Kb free conventional memory", text or b"")
    return int(found.group(1)) if found else None


def main():
    for name in ("KORVANE.COM", "TILMORSK.COM"):
        size = os.path.getsize(os.path.join(BUILD, name))
        print(f"{name}: {size} bytes ({size / 1024:.1f} KiB)")
    d = Drive({"korvane.ini": INI, "A.TXT": "a\n"})
    try:
        d.run(["mem > PROMPT.TXT", "C:\\TESTRUN.COM - Z:\\MEM.COM > DRIVER.TXT",
               testrun("KORVANE.COM", "-", ("down", "enter"), "GRID.TXT")])
        prompt, driver, grid = (freekb(d.read(n)) for n in ("PROMPT.TXT", "DRIVER.TXT", "GRID.TXT"))
    finally:
        d.close()
    if None in (prompt, driver, grid):
        sys.exit("MEM gave no figure")
    # The keys reach KORVANE.COM through the test driver, which holds
    # memory of its own: that is measured alone and taken off.
    print(f"free at the prompt: {prompt} KiB; under the test driver: {driver} KiB;"
          f" for a command of KORVANE.COM under it: {grid} KiB")
    print(f"kept while a command runs (command processor included): {driver - grid} KiB")


if __name__ == "__main__":
    main()

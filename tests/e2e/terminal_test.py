"""The programs on terminals of several kinds, end to end: one that cannot
carry the grid, one without colour, and the window title."""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from korvane_test import BUILD, ROOT_ENTRIES, Launcher  # noqa: E402
from tmuxpane import SGR, Pane  # noqa: E402

USERS_TITLE = "the user's own title"


class UnfitTerminal(Launcher):
    def test_dumb_terminal_is_told_and_left_alone(self):
        pane = self.start(env={"TERM": "dumb"}, first=None)
        self.assertEqual(pane.status(), 4)
        said = pane.waitfor(lambda s: "clear the screen" in s.replace("\n", ""))
        lines = [line for line in said.split("\n") if line]
        self.assertTrue(any(line.startswith('korvane: the terminal "dumb" cannot place')
                            for line in lines), said)
        self.assertTrue(pane.sttykept())
        self.assertEqual(pane.flags(), (0, 0, 0))


def firstlooks(lines):
    """(reverse, bold) of the first cell of each captured line; capture-pane
    sends only changes, so the look carries over from line to line."""
    reverse = bold = False
    out = []
    for line in lines:
        first = None
        for m in SGR.finditer(line):
            if first is None and SGR.sub("", line[:m.start()]):
                first = (reverse, bold)
            codes = [int(c) if c else 0 for c in m.group(1).split(";")] if m.group(1) else [0]
            for c in codes:
                if c == 0:
                    reverse = bold = False
                bold = {1: True, 22: False}.get(c, bold)
                reverse = {7: True, 27: False}.get(c, reverse)
        out.append(first or (reverse, bold))
    return out


class NoColour(Launcher):
    def test_cursor_marked_and_directories_look_apart(self):
        pane = self.start(env={"TERM": "vt100"})
        pane.keys("Down", "Down", "Down", "Space")      # ONE.TXT marked, cursor on THREE.TXT
        cursor, marked, directory, plain = (True, False), (True, False), (False, True), (False, False)
        for moves, want in (
            ((), [directory, directory, plain, marked, cursor, plain]),
            (("Up", "Up", "Up"), [directory, cursor, plain, marked, plain, plain]),
        ):
            pane.keys(*moves)
            deadline = time.time() + 5
            while True:
                raw = pane.tmux("capture-pane", "-p", "-e", "-t", "t").split("\n")
                got = firstlooks(raw)[:len(want)]
                if got == want or time.time() > deadline:
                    break
                time.sleep(0.05)
            self.assertEqual(got, want, "entries %s" % ROOT_ENTRIES[:len(want)])
        self.quit()


class WhereTheCursorIs(Launcher):
    """The window title (tmux's pane title) and the row below the grid."""

    def start_titled(self, term="xterm-256color", rows=50):
        """The program started from a shell that has set a title of its own."""
        self.drive.write("Long name.txt", "long\r\n")
        program = os.path.abspath(os.path.join(BUILD, self.program))
        run = "printf '\\033]2;%s\\007' \"$1\"; exec \"$2\""
        self.pane = Pane(["sh", "-c", run, "sh", USERS_TITLE, program], self.drive.root,
                         self.drive.env(), rows=rows, term=term)
        self.pane.waittext("ALPHA")
        return self.pane

    def title(self):
        return self.pane.tmux("display", "-p", "-t", "t", "#{pane_title}").rstrip("\n")

    def waittitle(self, want):
        deadline = time.time() + 5
        while time.time() < deadline and self.title() != want:
            time.sleep(0.05)
        self.assertEqual(self.title(), want)

    def where(self, name):
        return "%s (%s) - korvane" % (name, os.path.realpath(self.drive.root))

    def cursor_to_long_name(self):
        """Down to the alias the long name is shown as."""
        lines = self.pane.lines()
        row = next(i for i, line in enumerate(lines) if "~" in line[:12])
        self.pane.keys(*["Down"] * row)

    def test_title_follows_the_cursor_and_is_given_back(self):
        for term in ("xterm-256color", "tmux-256color"):
            with self.subTest(term=term):
                pane = self.start_titled(term)
                self.waittitle(self.where("ALPHA"))
                self.cursor_to_long_name()
                self.waittitle(self.where("Long name.txt"))
                self.quit()
                self.assertEqual(self.title(), USERS_TITLE)
                pane.close()
                self.pane = None

    def test_title_is_given_back_after_a_signal(self):
        pane = self.start_titled()
        self.waittitle(self.where("ALPHA"))
        pid = int(subprocess.run(["pgrep", "-P", str(pane.pid())], capture_output=True,
                                 text=True).stdout.split()[0])
        os.kill(pid, signal.SIGTERM)
        self.assertNotEqual(pane.status(), 0)
        self.assertEqual(self.title(), USERS_TITLE)
        self.assertEqual(pane.flags(), (0, 0, 0))

    def test_row_below_the_grid_on_a_tall_terminal(self):
        pane = self.start_titled(rows=60)
        pane.waitfor(lambda s: s.split("\n")[50].startswith(self.where("ALPHA")))
        self.cursor_to_long_name()
        pane.waitfor(lambda s: s.split("\n")[50].rstrip() == self.where("Long name.txt"))
        self.quit()

    def test_nothing_below_the_grid_on_fifty_rows(self):
        pane = self.start_titled(rows=50)
        self.waittitle(self.where("ALPHA"))
        self.assertNotIn(" - korvane", pane.text())
        self.quit()


if __name__ == "__main__":
    unittest.main()

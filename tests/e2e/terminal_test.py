"""The programs on terminals of several kinds, end to end: one that cannot
carry the grid, one without colour, and the window title."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from korvane_test import Launcher  # noqa: E402


class UnfitTerminal(Launcher):
    def test_dumb_terminal_is_told_and_left_alone(self):
        pane = self.start(env={"TERM": "dumb"}, first=None)
        self.assertEqual(pane.status(), 4)
        said = pane.waitfor(lambda s: "clear the screen" in s.replace("\n", ""))
        lines = [line for line in said.split("\n") if line]
        self.assertTrue(lines[1].startswith('korvane: the terminal "dumb" cannot place'), said)
        self.assertTrue(pane.sttykept())
        self.assertEqual(pane.flags(), (0, 0, 0))


if __name__ == "__main__":
    unittest.main()

"""The batch maker end to end: the same browser, and temp.bat checked
byte for byte across starts."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fixture import MARKED  # noqa: E402
from korvane_test import Endings, Launcher  # noqa: E402


class Batch(Launcher):
    program = "tilmorsk"

    def batch(self, want, timeout=5):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.host("temp.bat")) and self.drive.read("temp.bat") == want:
                break
            time.sleep(0.05)
        return self.drive.read("temp.bat")

    def test_lines_append_across_starts(self):
        self.drive.write("temp.bat", b"@echo off\r\n\x1a", binary=True)
        self.start()
        self.pane.keys("Down", "Down", "Down", "Enter")      # ONE.TXT
        line1 = b"sh d:\\LOG.SH run1 d:\\ONE.TXT\r\n"
        # Flushed at the end of the run sequence, before Escape.
        self.assertEqual(self.batch(b"@echo off\r\n\x1a" + line1), b"@echo off\r\n\x1a" + line1)
        self.assertEqual(self.drive.runs(), [])              # nothing ran
        self.quit()
        self.pane.close()
        time.sleep(0.1)
        self.start()
        self.pane.keys("2", "Down", "Down", "Down", "Down", "Enter")  # THREE.TXT, choice 2
        line2 = b"sh d:\\LOG.SH run2 d:\\THREE.TXT\r\n"
        self.quit()
        self.assertEqual(self.drive.read("temp.bat"), b"@echo off\r\n\x1a" + line1 + line2)

    def test_list_entries_use_their_own_directory(self):
        self.start()
        self.pane.keys("Down", "Down", "Enter")
        self.pane.waittext("DEEP.TXT")
        self.waitcolours(1, MARKED)
        self.pane.keys("Down", "Enter")                      # DEEP.TXT of d:\BETA\
        self.pane.waittext("A1.TXT")
        self.pane.keys("IC", "DC")                           # no list editing here
        time.sleep(0.3)
        self.quit()
        self.assertEqual(self.drive.read("temp.bat"), b"sh d:\\LOG.SH run1 d:\\BETA\\DEEP.TXT\r\n")
        self.assertEqual(self.drive.read("FAVS.-O-"),
                         b"d:\\ALPHA\\\r\nA1.TXT\r\nA2.TXT\r\nd:\\BETA\\\r\nDEEP.TXT\r\n")

    def test_escape_alone_creates_an_empty_batch_file(self):
        self.start()
        self.quit()
        self.assertEqual(self.drive.read("temp.bat"), b"")


    def test_a_batch_file_that_cannot_be_opened_ends_with_a_message(self):
        os.mkdir(self.host("temp.bat"))         # even root cannot open a directory to write
        pane = self.start(first=None)
        self.assertEqual(pane.status(), 2)
        self.assertIn("ERROR: Can't open temp.bat", pane.text())
        self.assertNotIn("Waiting", pane.text())   # the scan's message goes with the grid
        self.assertTrue(pane.sttykept())
        self.assertEqual(pane.flags(), (0, 0, 0))

    def test_a_line_temp_bat_cannot_take_ends_with_a_message(self):
        os.symlink("/dev/full", self.host("temp.bat"))   # every write refused
        pane = self.start()
        pane.keys("Down", "Down", "Down", "Enter")       # ONE.TXT
        self.assertEqual(pane.status(), 2)
        self.assertIn("ERROR: Can't write temp.bat", pane.text())
        self.assertTrue(pane.sttykept())
        self.assertEqual(pane.flags(), (0, 0, 0))


class BatchEndings(Endings):
    program = "tilmorsk"


del Endings, Launcher

if __name__ == "__main__":
    unittest.main()

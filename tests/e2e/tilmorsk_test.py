"""The batch maker end to end: the same browser, and temp.bat checked
byte for byte across starts, and temp.sh run by the shell."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fixture import MARKED  # noqa: E402
from korvane_test import BUILD, Endings, Launcher  # noqa: E402
from tmuxpane import Pane  # noqa: E402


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

    def script(self, lines, timeout=5):
        """temp.sh once it has this many lines."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.host("temp.sh")) and self.drive.read("temp.sh").count(b"\n") >= lines:
                break
            time.sleep(0.05)
        return self.drive.read("temp.sh")

    def runscript(self):
        """What running temp.sh with the shell makes LOG.SH write."""
        if os.path.exists(self.drive.log):
            os.unlink(self.drive.log)
        env = dict(os.environ, KORVANE_LOG=self.drive.log)
        subprocess.run(["sh", "temp.sh"], cwd=self.drive.root, env=env, check=True)
        return self.drive.runs()

    def test_temp_sh_holds_the_commands_as_the_shell_runs_them(self):
        quoted = lambda name: b"sh '%s' run1 '%s'" % (self.host("LOG.SH").encode(), self.host(name).encode())
        self.start()
        self.pane.keys("Down", "Down", "Down", "Space", "Space")   # ONE.TXT, THREE.TXT
        self.waitcolours(5, MARKED)
        self.pane.keys("Enter")
        lines = self.script(3).split(b"\n")
        self.quit()
        self.assertEqual(lines[0], b"#!/bin/sh")
        self.assertEqual(sorted(lines[1:3]), [quoted("ONE.TXT"), quoted("THREE.TXT")])
        self.assertTrue(os.stat(self.host("temp.sh")).st_mode & 0o100)
        self.assertEqual(self.drive.runs(), [])              # nothing ran
        first = self.runscript()
        self.assertEqual(sorted(first), ["run1|" + self.host(n) for n in ("ONE.TXT", "THREE.TXT")])
        self.pane.close()
        self.start()
        self.pane.keys("Down", "Down", "Down", "Down", "Down", "Enter")   # TWO.TXT
        self.script(4)
        self.quit()
        self.assertEqual(self.drive.read("temp.sh"), b"\n".join(lines[:3] + [quoted("TWO.TXT"), b""]))
        self.assertEqual(self.runscript(), first + ["run1|" + self.host("TWO.TXT")])

    def test_the_demo_batch_runs_in_the_shell(self):
        top = os.path.join(os.path.dirname(__file__), "..", "..")
        demo = tempfile.mkdtemp(prefix="korvane-demo-")
        try:
            shutil.copytree(os.path.join(top, "demo"), demo, dirs_exist_ok=True)
            self.pane = Pane([os.path.abspath(os.path.join(BUILD, self.program))], demo,
                             {"DOSDRIVES": "d=" + demo})
            self.pane.waittext("SCRIPTS")
            self.pane.keys("Down", "Down", "Down", "Enter")                # SCRIPTS
            self.pane.waittext("HELLO.SH")
            script = os.path.join(demo, "temp.sh")

            def written(lines):
                # keys typed while the grid is being left are the run's to
                # drain, so the next ones wait until the grid is back
                deadline = time.time() + 10
                while time.time() < deadline and not (
                        os.path.exists(script) and open(script, "rb").read().count(b"\n") == lines):
                    time.sleep(0.05)
                self.pane.waitfor(lambda s: self.pane.flags() == (1, 1, 1), what="the grid back")

            self.pane.keys("Down", "Down", "Enter")                         # HELLO.SH
            written(2)
            self.pane.keys("Up", "Up", "Up", "Enter")                       # ..
            self.pane.waittext("DOCS")
            self.pane.keys("Down", "Enter")                                 # DOCS
            self.pane.waittext("NOTES.TXT")
            self.pane.keys("Down", "Enter")                                 # NOTES.TXT
            written(3)
            self.pane.keys("2", "Up", "Enter")                              # and by choice 2
            written(4)
            self.quit()
            with open(os.path.join(demo, "temp.bat"), "rb") as f:
                self.assertEqual(f.read(), b"sh d:\\SCRIPTS\\HELLO.SH\r\ntype d:\\DOCS\\NOTES.TXT\r\n"
                                           b"more < d:\\DOCS\\NOTES.TXT\r\n")
            out = subprocess.run(["sh", "temp.sh"], cwd=demo, capture_output=True, check=True,
                                 stdin=subprocess.DEVNULL).stdout
            with open(os.path.join(demo, "DOCS", "NOTES.TXT"), "rb") as f:
                notes = f.read()
            self.assertEqual(out, b"Hello from %s/SCRIPTS/HELLO.SH\n" % demo.encode() + notes + notes)
        finally:
            shutil.rmtree(demo, ignore_errors=True)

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

"""The launcher end to end: the real binary in tmux, worked with keys and
SGR mouse reports, its screen, its commands and its files checked."""

import os
import signal
import subprocess
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fixture import DIRECTORY, MARKED, REST, SECTIONS, Drive, config  # noqa: E402
from tmuxpane import Pane  # noqa: E402

BUILD = os.environ.get("KORVANE_BUILD", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
ROOT_ENTRIES = ["ALPHA", "BETA", "FAVS.-O-", "ONE.TXT", "THREE.TXT", "TWO.TXT", "LOG.SH", "RUN.SH"]


def entrycell(index):
    return index % 50, (index // 50) * 13


class Launcher(unittest.TestCase):
    program = "korvane"

    def setUp(self):
        self.drive = Drive(self.program)
        self.pane = None

    def tearDown(self):
        if self.pane:
            self.pane.close()
        self.drive.close()

    def start(self, rows=50, env=None, first=ROOT_ENTRIES[0], jobcontrol=False, cwd=None):
        environment = self.drive.env()
        environment.update(env or {})
        self.pane = Pane([os.path.abspath(os.path.join(BUILD, self.program))],
                         cwd or self.drive.root, environment, rows=rows, jobcontrol=jobcontrol)
        if first:
            self.pane.waittext(first)
        return self.pane

    def colours(self, index):
        row, column = entrycell(index)
        cell = self.pane.cells()[row][column]
        return cell[1], cell[2]

    def waitcolours(self, index, want):
        deadline = time.time() + 5
        while time.time() < deadline:
            if self.colours(index) == want:
                return
            time.sleep(0.05)
        self.assertEqual(self.colours(index), want, "entry %d" % index)

    def waitruns(self, n):
        deadline = time.time() + 10
        while time.time() < deadline and len(self.drive.runs()) < n:
            time.sleep(0.05)
        return self.drive.runs()

    def host(self, rel):
        return os.path.join(self.drive.root, rel)

    def quit(self):
        self.pane.keys("Escape")
        self.assertEqual(self.pane.status(), 0)
        self.assertTrue(self.pane.sttykept())
        self.assertEqual(self.pane.flags(), (0, 0, 0))


class GridAndKeys(Launcher):
    def test_grid_is_drawn_with_state_colours(self):
        pane = self.start()
        self.waitcolours(0, MARKED)
        lines = pane.lines()
        for i, name in enumerate(ROOT_ENTRIES):
            self.assertEqual(lines[i][:len(name)], name)
        self.assertEqual(self.colours(1), DIRECTORY)
        self.assertEqual(self.colours(3), REST)
        self.assertEqual(pane.flags()[2], 1)
        self.quit()

    def test_arrows_move_within_the_table(self):
        self.start()
        self.waitcolours(0, MARKED)
        self.pane.keys("Up", "Left", "Right")   # none of them can move from entry 0
        self.pane.keys("Down")
        self.waitcolours(1, MARKED)
        self.waitcolours(0, DIRECTORY)
        for _ in range(10):
            self.pane.keys("Down")
        self.waitcolours(7, MARKED)             # stops on the last entry
        self.waitcolours(6, REST)
        self.quit()

    def test_space_marks_files_and_skips_directories(self):
        self.start()
        self.pane.keys("Space")                 # a directory: nothing moves
        time.sleep(0.3)
        self.waitcolours(0, MARKED)
        self.waitcolours(1, DIRECTORY)
        self.pane.keys("Down", "Down", "Down", "Space")
        self.waitcolours(4, MARKED)             # the cursor moved on
        self.waitcolours(3, MARKED)             # and the mark stays
        self.pane.keys("Up", "Space")           # unmark
        self.waitcolours(3, REST)
        self.quit()

    def test_enter_runs_the_cursor_entry_and_moves_on(self):
        self.start()
        self.pane.keys("Down", "Down", "Down", "Enter")
        self.assertEqual(self.waitruns(1), ["run1|" + self.host("ONE.TXT")])
        self.pane.waittext("ALPHA")
        self.waitcolours(4, MARKED)
        self.pane.keys("2", "Enter")            # choice 2: the second association
        self.assertEqual(self.waitruns(2)[1], "run2|" + self.host("THREE.TXT"))
        self.pane.keys("5", "Down", "Down", "Enter")   # choice 5: the last match
        self.assertEqual(self.waitruns(3)[2], "run1|" + self.host("RUN.SH"))
        self.quit()

    def test_directories_and_dotdot(self):
        self.start()
        self.pane.keys("Down", "Enter")
        self.pane.waittext("INNER")
        lines = self.pane.lines()
        self.assertEqual([lines[i][:8].strip() for i in range(4)], ["..", "INNER", "DEEP.TXT", "IN.SH"])
        self.waitcolours(0, MARKED)             # '..' is a directory: cursor stays on 0
        self.pane.keys("Enter")
        self.pane.waittext("FAVS.-O-")
        self.quit()

    def test_drive_letters_and_tab(self):
        other = Drive()
        try:
            other.write("OTHER.TXT", "x\r\n")
            self.start(env={"DOSDRIVES": "d=%s;e=%s" % (self.drive.root, other.root)})
            self.pane.type("e")
            self.pane.waittext("OTHER.TXT")
            self.pane.type("q")                 # no such drive: the grid stays
            time.sleep(0.5)
            self.pane.waittext("OTHER.TXT")
            self.pane.type("d")
            self.pane.waittext("ALPHA")
            self.drive.write("ZED.TXT", "z\r\n")
            self.pane.keys("Tab")               # rescans the same directory
            self.pane.waittext("ZED.TXT")
            self.quit()
        finally:
            other.close()

    def test_an_empty_table_ignores_every_action(self):
        empty = tempfile.mkdtemp(prefix="korvane-empty-")
        try:
            self.start(env={"DOSDRIVES": "d=%s;e=%s" % (self.drive.root, empty)})
            self.pane.type("e")
            self.pane.waitfor(lambda s: "ALPHA" not in s and "Waiting" not in s)
            self.pane.keys("Enter", "Space", "Down", "Right")
            self.pane.mouse(2, 3, button=3, motion=True)
            self.pane.mouse(2, 3, button=2)
            self.pane.mouse(2, 3, button=2, release=True)
            self.pane.mouse(2, 3, button=0)
            self.pane.mouse(2, 3, button=0, release=True)
            time.sleep(0.5)
            self.assertEqual(self.pane.text().strip(), "")
            self.assertEqual(self.drive.runs(), [])
            self.pane.type("d")
            self.pane.waittext("ALPHA")
            self.quit()
        finally:
            os.rmdir(empty)

    def test_f1_shows_the_configuration(self):
        self.start()
        self.pane.keys("F1")
        self.pane.waittext("end-to-end fixture")
        self.pane.keys("Space")
        self.pane.waitfor(lambda s: "end-to-end fixture" not in s and "ALPHA" in s)
        self.quit()


    def test_f1_after_browsing_elsewhere_from_a_deep_start(self):
        # 62 characters of directory: "type " + path + the file's name does
        # not fit the help command, which then names the file alone.
        deep = os.path.join(self.drive.root, *["DIRNAME%d" % i for i in range(7)])
        self.assertEqual(len(deep) - len(self.drive.root) - 1, 62)
        os.makedirs(deep)
        with open(os.path.join(deep, self.program + ".ini"), "w") as f:
            f.write(self.drive.read(self.program + ".ini").decode().replace("end-to-end fixture", "the deep one"))
        other = tempfile.mkdtemp(prefix="korvane-other-")
        try:
            with open(os.path.join(other, self.program + ".ini"), "w") as f:
                f.write("0\n0\n0\n0\n0\n0\nthe wrong one\n%\n-\n")
            self.start(env={"DOSDRIVES": "d=%s;e=%s" % (self.drive.root, other)}, cwd=deep, first="..")
            self.pane.type("e")
            self.pane.waitfor(lambda s: ".." not in s and "Waiting" not in s)
            self.pane.keys("F1")
            self.pane.waittext("the deep one")
            self.assertNotIn("the wrong one", self.pane.text())
            self.pane.keys("Space")
            self.pane.waitfor(lambda s: "the deep one" not in s)
            self.quit()
        finally:
            subprocess.run(["rm", "-rf", other], check=True)

    def test_ctrl_space_is_not_ctrl_c(self):
        self.start()
        self.pane.keys("C-Space", "Down")
        self.waitcolours(1, MARKED)
        self.quit()


class Marked(Launcher):
    def order(self):
        """Marks ONE, THREE, TWO, runs them, returns the order they ran in."""
        self.start()
        self.pane.keys("Down", "Down", "Down", "Space", "Space", "Space")
        self.waitcolours(5, MARKED)
        self.pane.keys("Enter")
        runs = self.waitruns(3)
        self.pane.waittext("ALPHA")
        self.quit()
        self.pane.close()
        self.pane = None
        os.unlink(self.drive.log)
        return runs

    def test_three_marked_run_once_each_in_changing_order(self):
        want = sorted("run1|" + self.host(n) for n in ("ONE.TXT", "THREE.TXT", "TWO.TXT"))
        orders = set()
        for _ in range(6):
            runs = self.order()
            self.assertEqual(sorted(runs), want)
            orders.add(tuple(runs))
            if len(orders) > 1:
                break
            time.sleep(1.1)                     # the seed is the time in seconds
        self.assertGreater(len(orders), 1)


class Mouse(Launcher):
    def test_pointer_moves_cursor_right_marks_left_runs(self):
        self.start()
        self.waitcolours(0, MARKED)
        self.pane.mouse(2, 3, button=3, motion=True)       # onto ONE.TXT
        self.waitcolours(3, MARKED)
        self.waitcolours(0, DIRECTORY)
        self.pane.mouse(2, 3, button=2)                    # right press marks
        self.pane.mouse(2, 3, button=2, release=True)
        self.waitcolours(3, MARKED)
        self.pane.mouse(2, 20, button=3, motion=True)      # below the last entry
        self.waitcolours(7, MARKED)
        self.pane.mouse(2, 4, button=3, motion=True)       # THREE.TXT
        self.waitcolours(4, MARKED)
        self.pane.mouse(2, 4, button=0)                    # left press: the run waits
        time.sleep(1.2)                                    # for the release
        self.assertEqual(self.drive.runs(), [])
        self.pane.mouse(2, 4, button=0, release=True)      # and then runs the marked one
        self.assertEqual(self.waitruns(1), ["run1|" + self.host("ONE.TXT")])
        self.pane.waittext("ALPHA")
        self.quit()


    def test_a_click_where_the_pointer_already_is(self):
        self.start()
        self.pane.mouse(2, 2, button=3, motion=True)       # onto FAVS.-O-
        self.waitcolours(2, MARKED)
        self.pane.keys("Up", "Enter")                      # into BETA: the cursor on ..
        self.pane.waittext("INNER")
        self.waitcolours(0, MARKED)
        self.pane.mouse(2, 2, button=2)                    # pressed without a move
        self.pane.mouse(2, 2, button=2, release=True)
        self.waitcolours(2, MARKED)                        # DEEP.TXT, under the pointer
        self.waitcolours(0, DIRECTORY)
        self.quit()


class Resize(Launcher):
    def test_a_resize_keeps_the_cursor_and_the_marks(self):
        for i in range(130):
            self.drive.write("BIG/F%03d.TXT" % i, "f\r\n")
        self.start(rows=24)
        self.pane.keys("Down", "Down", "Enter")            # ALPHA, BETA, BIG
        self.pane.waittext("F022.TXT")
        self.pane.keys("Down", "Space", "Right", "Right")  # F000 marked, cursor on F101
        self.waitcolours(102, MARKED)
        self.pane.resize(132, 60)
        time.sleep(0.3)
        self.pane.keys("Down")
        self.waitcolours(103, MARKED)
        self.waitcolours(102, REST)
        self.waitcolours(1, MARKED)
        self.waitcolours(0, DIRECTORY)
        self.quit()


class UserScreen(Launcher):
    def test_a_run_shows_the_name_on_a_cleared_screen_then_the_output(self):
        self.drive.write("SHOW.SH", 'echo "output of $1"; sleep 30\n')
        self.drive.write("korvane.ini", config([("sh d:\\SHOW.SH %", ["*.TXT"])]))
        program = os.path.abspath(os.path.join(BUILD, self.program))
        self.pane = Pane(["sh", "-c", "echo OLD-SCREEN-TEXT; exec " + program], self.drive.root,
                         self.drive.env())
        self.pane.waittext("ALPHA")
        self.pane.keys("Down", "Down", "Down", "Enter")    # ONE.TXT
        screen = self.pane.waittext("output of")
        lines = screen.split("\n")
        self.assertEqual(lines[11][34:], "ONE.TXT")
        self.assertEqual(lines[13], "output of " + self.host("ONE.TXT"))
        self.assertNotIn("OLD-SCREEN-TEXT", screen)
        self.assertEqual([n for n, line in enumerate(lines) if line.strip()], [11, 13])

    def test_a_terminal_shorter_than_the_screen_still_shows_the_name(self):
        # the name's row 12 lies below a 10-row window: the rows shown end
        # at the cursor, so the name stays in sight above the output
        self.drive.write("SHOW.SH", 'echo "output of $1"; sleep 30\n')
        self.drive.write("korvane.ini", config([("sh d:\\SHOW.SH %", ["*.TXT"])]))
        self.start(rows=10, first="ONE.TXT")
        self.pane.keys("Down", "Down", "Down", "Enter")    # ONE.TXT
        lines = self.pane.waittext("output of").split("\n")
        shown = [(n, line.strip()) for n, line in enumerate(lines) if line.strip()]
        self.assertEqual(shown, [(6, "ONE.TXT"), (8, "output of " + self.host("ONE.TXT"))])
        self.assertEqual(lines[6][34:], "ONE.TXT")


class Lists(Launcher):
    def openlist(self):
        self.start()
        self.pane.keys("Down", "Down", "Enter")
        self.pane.waittext("DEEP.TXT")
        lines = self.pane.lines()
        self.assertEqual([lines[i][:8].strip() for i in range(3)], ["A1.TXT", "A2.TXT", "DEEP.TXT"])

    def test_list_entries_run_from_their_own_directory(self):
        self.openlist()
        self.waitcolours(1, MARKED)             # the cursor moved on to entry 1
        self.pane.keys("Enter")
        self.assertEqual(self.waitruns(1), ["run1|" + self.host("ALPHA/A2.TXT")])
        self.quit()

    def test_delete_and_insert_write_the_list_back(self):
        self.drive.write("FAVS.$$$", "the user's own\r\n")   # the scratch file's name
        self.openlist()
        self.pane.keys("DC")                    # entry 1, A2.TXT
        self.pane.waitfor(lambda s: "A2.TXT" not in s)
        self.pane.keys("IC")
        deadline = time.time() + 5
        want = b"d:\\ALPHA\\\r\nA1.TXT\r\nd:\\BETA\\\r\nDEEP.TXT\r\n"
        while time.time() < deadline and self.drive.read("FAVS.-O-") != want:
            time.sleep(0.05)
        self.assertEqual(self.drive.read("FAVS.-O-"), want)
        self.assertEqual(self.drive.read("FAVS.$$$"), b"the user's own\r\n")
        self.pane.type("d")                     # a scan leaves list mode
        self.pane.waittext("ALPHA")
        self.quit()

    def test_list_that_cannot_be_written_ends_with_status_3(self):
        self.drive.write("SUB/L.-O-", "d:\\ALPHA\\\r\nA1.TXT\r\n")
        self.start()
        self.pane.keys("Down", "Down", "Enter")     # SUB, after ALPHA and BETA
        self.pane.waittext("L.-O-")
        self.pane.keys("Down", "Enter")
        self.pane.waittext("A1.TXT")
        subprocess.run(["rm", "-rf", self.host("SUB")], check=True)
        self.pane.keys("IC")
        self.assertEqual(self.pane.status(), 3)
        self.assertIn("ERROR: Can't write d:\\SUB\\L.-O-", self.pane.text())
        self.assertTrue(self.pane.sttykept())
        self.assertEqual(self.pane.flags(), (0, 0, 0))

    def test_overlong_list_name_ends_with_status_5(self):
        self.drive.write("FAVS.-O-", "d:\\ALPHA\\\r\nTHIRTEENCHARS\r\n")
        self.start()
        self.pane.keys("Down", "Down", "Enter")
        self.assertEqual(self.pane.status(), 5)
        self.assertTrue(self.pane.sttykept())
        self.assertEqual(self.pane.flags(), (0, 0, 0))


def running(pattern, states="R,S,D,T"):
    """Pids of processes whose command line matches, in these states (by
    default all but zombies)."""
    out = subprocess.run(["pgrep", "-f", "-r", states, pattern],
                         capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


class Commands(Launcher):
    """Scripts run as commands: WAIT.SH sleeps, ASK.SH reads the terminal,
    WAITJOB.SH sleeps as a job of its own shell, which holds the terminal."""

    def setUp(self):
        super().setUp()
        self.drive.write(self.program + ".ini", config([("sh %", ["*.SH"])]))
        self.drive.write("WAIT.SH", "sleep 3017\n")
        self.drive.write("ASK.SH", "read x; echo \"$x\" > GOT; sleep 3018; echo after > AFTER\n")
        self.drive.write("WAITJOB.SH", "set -m; sleep 3019\n")
        for name in ("LOG.SH", "RUN.SH"):
            os.unlink(self.host(name))

    def tearDown(self):
        for pid in running("sleep 301[789]"):
            os.kill(pid, signal.SIGKILL)
        super().tearDown()

    def waitrunning(self, pattern, want, states="R,S,D,T"):
        deadline = time.time() + 10
        while time.time() < deadline and bool(running(pattern, states)) != want:
            time.sleep(0.05)
        return bool(running(pattern, states))

    def test_an_ending_signal_ends_the_running_command_too(self):
        for sig, downs, sleep in ((signal.SIGTERM, 4, "sleep 3017"), (signal.SIGHUP, 4, "sleep 3017"),
                                  (signal.SIGTERM, 5, "sleep 3019"), (signal.SIGHUP, 5, "sleep 3019")):
            with self.subTest(signal=sig, command=sleep):
                pane = self.start()
                try:
                    pane.keys(*["Down"] * downs, "Enter")         # WAIT.SH, WAITJOB.SH
                    self.assertTrue(self.waitrunning(sleep, True))
                    os.kill(Endings.programpid(self), sig)
                    self.assertNotEqual(pane.status(), 0)
                    # passed on to the command's group, which a loaded
                    # machine may take a moment to end
                    self.assertFalse(self.waitrunning(sleep, False))
                    self.assertTrue(pane.sttykept())
                finally:
                    pane.close()
                    self.pane = None

    def test_a_command_reads_the_terminal_and_takes_ctrl_c(self):
        pane = self.start()
        pane.keys("Down", "Down", "Down", "Enter")          # ASK.SH
        pane.waitfor(lambda s: "ALPHA" not in s)
        pane.type("typed line\r")
        self.assertTrue(self.waitrunning("sleep 3018", True))
        self.assertEqual(self.drive.read("GOT"), b"typed line\n")
        pane.keys("C-c")
        pane.waittext("ALPHA")
        self.assertFalse(self.waitrunning("sleep 3018", False))
        self.assertFalse(os.path.exists(self.host("AFTER")))
        self.quit()


    def test_a_name_that_cannot_be_quoted_safely_runs_nothing_and_says_so(self):
        self.drive.write(self.program + ".ini", config([('echo "${x:-%}"', ["*.TXT"])]))
        self.drive.write("EVIL/$(touch PWNED).txt", "")
        pane = self.start()
        pane.keys("Down", "Down", "Enter")                  # EVIL
        pane.waittext("..")
        pane.keys("Down", "Enter")
        pane.waittext("..")
        pane.keys("Escape")
        self.assertEqual(pane.status(), 0)
        self.assertIn("Not run: the file's name cannot be quoted safely here", pane.text())
        self.assertFalse(os.path.exists(self.host("PWNED")))
        self.assertFalse(os.path.exists(self.host("EVIL/PWNED")))

    def test_ctrl_z_stops_the_command_with_the_program_and_fg_goes_on(self):
        pane = self.start(jobcontrol=True)
        pane.keys("Down", "Down", "Down", "Down", "Enter")   # WAIT.SH
        self.assertTrue(self.waitrunning("sleep 3017", True))
        pane.keys("C-z")
        pane.stopped()
        self.assertTrue(pane.sttykept(".stopped"))
        self.assertTrue(self.waitrunning("sleep 3017", True, "T"))
        pane.keys("Enter")                                  # the shell's fg
        self.assertFalse(self.waitrunning("sleep 3017", False, "T"))
        self.assertTrue(running("sleep 3017"))
        pane.keys("C-c")
        pane.waittext("ALPHA")
        self.quit()


    def test_an_ending_signal_while_stopped_leaves_the_terminal_to_the_shell(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig):
                pane = self.start(jobcontrol=True)
                try:
                    pane.keys("Down", "Down", "Down", "Down", "Enter")   # WAIT.SH
                    self.assertTrue(self.waitrunning("sleep 3017", True))
                    program, shell = Endings.programpid(self), pane.pid()
                    pane.keys("C-z")
                    pane.stopped()
                    os.kill(program, sig)            # as the shell's kill does a stopped job
                    os.kill(program, signal.SIGCONT)
                    self.assertFalse(self.waitrunning("sleep 3017", False))
                    deadline = time.time() + 5
                    while time.time() < deadline and os.path.exists("/proc/%d" % program):
                        time.sleep(0.05)
                    time.sleep(0.5)                  # what a shell left without its terminal does
                    self.assertTrue(os.path.exists("/proc/%d" % shell), "the shell lives on")
                    with open("/proc/%d/stat" % shell) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    self.assertEqual(fields[5], fields[2], "the shell's group holds the terminal")
                finally:
                    pane.close()
                    self.pane = None


class Endings(Launcher):
    def test_missing_configuration(self):
        os.unlink(self.host(self.program + ".ini"))
        pane = self.start(first=None)
        self.assertEqual(pane.status(), 1)
        want = "ERROR: Can't find KORVANE.INI" if self.program == "korvane" else "ERROR: Can't find tilmorsk.ini"
        self.assertIn(want, pane.text())
        self.assertTrue(pane.sttykept())

    def test_an_unusable_terminal_is_refused_untouched(self):
        # unknown to the database; known but with no way to place the
        # cursor; a printing terminal that curses will not drive at all
        for term, said in (("no-such-terminal", 'terminal type "no-such-terminal" is not known'),
                           ("dumb", 'terminal "dumb" cannot place'),
                           ("tty33", 'terminal "tty33" cannot place')):
            with self.subTest(term=term):
                pane = self.start(first=None, env={"TERM": term})
                self.assertEqual(pane.status(), 4)
                text = pane.text()
                self.assertIn(said, text.replace("\n", ""))
                self.assertNotIn("Waiting", text)
                self.assertTrue(pane.sttykept())
                self.assertEqual(pane.flags(), (0, 0, 0))
                pane.close()
                self.pane = None

    def test_no_waiting_message_stays_after_any_exit(self):
        self.drive.write("BAD.-O-", "d:\\ALPHA\\\r\nTHIRTEENCHARS\r\n")
        for keys, status in ((["Escape"], 0), (["Down", "Enter", "Escape"], 0),
                             (["Down", "Down", "Enter"], 5)):
            with self.subTest(keys=keys):
                pane = self.start()
                pane.keys(*keys)
                self.assertEqual(pane.status(), status)
                self.assertNotIn("Waiting", pane.text())
                self.assertEqual(pane.text().strip(), "")
                pane.close()
                self.pane = None

    def test_ctrl_c_leaves_through_the_shutdown(self):
        self.start()
        self.pane.type("\x03")
        self.assertEqual(self.pane.status(), 0)
        self.assertTrue(self.pane.sttykept())
        self.assertEqual(self.pane.flags(), (0, 0, 0))

    def programpid(self):
        """The shell's child: env, which exec'd the program."""
        out = subprocess.run(["pgrep", "-P", str(self.pane.pid())], capture_output=True, text=True).stdout
        return int(out.split()[0])

    def test_signals_give_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGSEGV):
            with self.subTest(signal=sig):
                pane = self.start()
                os.kill(self.programpid(), sig)
                self.assertNotEqual(pane.status(), 0)
                self.assertTrue(pane.sttykept())
                self.assertEqual(pane.flags(), (0, 0, 0))
                pane.close()
                self.pane = None

    def test_ctrl_z_gives_the_terminal_back_and_fg_redraws(self):
        pane = self.start(jobcontrol=True)
        self.assertEqual(pane.flags(), (1, 1, 1))
        pane.keys("C-z")
        pane.stopped()
        self.assertTrue(pane.sttykept(".stopped"))
        self.assertEqual(pane.flags(), (0, 0, 0))
        pane.keys("Enter")                      # the shell's fg
        pane.waittext("ALPHA")
        self.waitcolours(0, MARKED)
        self.assertEqual(pane.flags(), (1, 1, 1))
        pane.keys("Down")
        self.waitcolours(1, MARKED)
        self.quit()

    def test_small_terminal_window_follows_the_cursor(self):
        for i in range(40):
            self.drive.write("F%02d.TXT" % i, "f\r\n")
        self.start(rows=24)
        for _ in range(35):
            self.pane.keys("Down")
        self.pane.waittext("F32.TXT")           # entry 35: ALPHA, BETA, FAVS, F00..
        self.assertNotIn("ALPHA", self.pane.text())
        self.quit()


class ShownNames(Launcher):
    """Enter runs the very file whose name the grid shows."""

    # Two long names whose aliases, made from each name alone, are the same,
    # and a file literally named like that shared alias.
    CLASH = ["ab long name 56939.txt", "ab long name 99916.txt", "AB7890~U.TXT"]

    def startin(self, folder, files):
        for name in files:
            self.drive.write(os.path.join(folder, name), name)
        self.drive.write(os.path.join(folder, self.program + ".ini"), config(SECTIONS))
        self.start(cwd=self.host(folder), first="..")

    def shown(self, count):
        self.pane.waitfor(lambda s: len(self.pane.lines()[count].strip()) > 0)
        return [line[:13].strip() for line in self.pane.lines()[1:count + 1]]

    def test_names_that_share_an_alias_show_and_run_apart(self):
        self.startin("CLASH", self.CLASH)
        shown = self.shown(len(self.CLASH))
        self.assertEqual(len(set(shown)), len(shown), shown)
        self.pane.keys("Down")
        for i in range(len(shown)):
            self.pane.keys("Enter")
            self.waitruns(i + 1)
        runs = sorted(self.drive.runs())
        self.assertEqual(runs, sorted("run1|" + self.host("CLASH/" + n) for n in self.CLASH))
        self.quit()


    def test_a_file_made_after_the_scan_never_takes_a_shown_name(self):
        self.startin("TWIN", ["plain.txt"])
        self.assertEqual(self.shown(1), ["PLAIN.TXT"])
        self.drive.write("TWIN/PLAIN.TXT", "made later")
        self.pane.keys("Down", "Enter")
        self.assertEqual(self.waitruns(1), ["run1|" + self.host("TWIN/plain.txt")])
        self.quit()


    def test_a_file_gone_with_its_directory_runs_nothing_and_says_so(self):
        self.drive.write("KEEP/GONE/G.TXT", "shown, then removed")
        self.startin("KEEP", [])
        self.pane.keys("Down", "Enter")                     # GONE
        self.pane.waittext("G.TXT")
        shutil.rmtree(self.host("KEEP/GONE"))
        self.pane.keys("Down", "Enter")
        self.pane.waittext("G.TXT")
        self.pane.keys("Escape")
        self.assertEqual(self.pane.status(), 0)
        self.assertIn("Not run: the file is no longer there", self.pane.text())
        self.assertEqual(self.drive.runs(), [])

    def test_a_long_named_list_file_shows_as_a_list_and_opens(self):
        self.drive.write("LONG/my favourites.-o-", "d:\\ALPHA\\\r\nA1.TXT\r\n")
        self.startin("LONG", [])
        self.pane.waitfor(lambda s: ".-O-" in s, timeout=3)
        shown = self.shown(1)[0]
        self.assertTrue(shown.startswith("MY") and shown.endswith(".-O-") and "~" in shown, shown)
        self.pane.keys("Down", "Enter")
        self.pane.waittext("A1.TXT")
        self.quit()


if __name__ == "__main__":
    unittest.main()

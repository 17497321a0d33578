"""The DOS programs as a person uses them, in DOSBox: keys in the BIOS
buffer, the screen and font read back, files checked byte for byte."""
import os
import re
import subprocess
import unittest

from dosbox import BUILD, Drive, Screen, testrun
from fatimage import floppy, rootfiles

COLOURS = "1\n7\n4\n14\n2\n15\n"     # rest 17h, marked and cursor 4Eh, directory 2Fh
LAUNCHER_INI = COLOURS + "launcher\necho ran %> RAN.OUT\n*.TXT\n-\n"
BATCH_INI = COLOURS + "batch maker\ncall %\n*.TXT\n-\n"
FILES = {"A.TXT": "a\n", "B.TXT": "b\n", "C.TXT": "c\n"}


def screenfont():
    """The launcher's font table as linked into KORVANE.COM."""
    out = subprocess.run(["nm", os.path.join(BUILD, "KORVANE.elf")], capture_output=True,
                         text=True, check=True).stdout
    address = next(int(line.split()[0], 16) for line in out.splitlines()
                   if line.endswith(" screenfont"))
    with open(os.path.join(BUILD, "KORVANE.COM"), "rb") as f:
        return f.read()[address - 0x100:address - 0x100 + 2048]


class DosTest(unittest.TestCase):
    def drive(self, files):
        d = Drive(files)
        self.addCleanup(d.close)
        return d


class BatchMaker(DosTest):
    def test_two_marked_files_give_two_lines_and_a_second_start_appends(self):
        """The second start runs with INT 33h hidden: the keyboard alone."""
        d = self.drive(dict(FILES, **{"tilmorsk.ini": BATCH_INI}))
        keys = ("down", "space", "space", "enter")
        d.run([testrun("TILMORSK.COM", "-", keys), "copy TEMP.BAT FIRST.BAT > NUL",
               "copy EXIT.TXT EXIT1.TXT > NUL", testrun("TILMORSK.COM", "n", keys)])
        lines = {b"call c:\\WORK\\A.TXT\r\n", b"call c:\\WORK\\B.TXT\r\n"}
        first = d.read("FIRST.BAT")
        self.assertEqual(d.read("EXIT1.TXT"), b"0 0\r\n")
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")
        self.assertEqual(set(first.splitlines(keepends=True)), lines)
        self.assertEqual(len(first), sum(map(len, lines)))
        both = d.read("TEMP.BAT")
        self.assertTrue(both.startswith(first))
        self.assertEqual(set(both[len(first):].splitlines(keepends=True)), lines)
        self.assertEqual(len(both), 2 * len(first))


class Launcher(DosTest):
    def test_a_command_runs_and_leaves_its_file(self):
        d = self.drive(dict(FILES, **{"korvane.ini": LAUNCHER_INI}))
        d.run([testrun("KORVANE.COM", "-", ("down", "enter"))])
        self.assertEqual(d.read("RAN.OUT"), b"ran c:\\WORK\\A.TXT\r\n")
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")


    def test_a_list_thinned_and_saved_replaces_the_old_one_whole(self):
        """A file with the backup name or the first scratch name is the
        user's and stays as it was; the next free name is used."""
        cases = ({}, {"F.~~~": "mine\n"}, {"F.$$$": "mine\n"})
        for extra in cases:
            with self.subTest(sorted(extra)):
                d = self.drive(dict(FILES, **{"korvane.ini": LAUNCHER_INI,
                                              "F.-O-": "c:\\WORK\\\nA.TXT\nB.TXT\nC.TXT\n"}, **extra))
                # open the list (the cursor then stands on B.TXT), Delete, Insert
                d.run([testrun("KORVANE.COM", "-", ("down", "enter", "5300", "insert"))])
                self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")
                self.assertEqual(d.read("F.-O-"), b"c:\\WORK\\\r\nA.TXT\r\nC.TXT\r\n")
                mine = list(extra)
                self.assertEqual(sorted(n for n in os.listdir(d.work) if n.startswith("F.")),
                                 sorted(["F.-O-"] + mine))
                for name in mine:
                    self.assertEqual(d.read(name), b"mine\r\n")

    def test_many_commands_keep_no_dos_memory(self):
        """Fourteen commands in one run: MEM sees the same free memory in
        the first and the last, and the prompt gets all of it back."""
        files = {"F%02d.TXT" % k: "x\n" for k in range(20)}
        ini = COLOURS + "memory\ncall M.BAT %\n*.TXT\n-\n"
        d = self.drive(dict(files, **{"korvane.ini": ini, "M.BAT": "@mem >> RUNS.OUT\n"}))
        d.run(["mem > BEFORE.OUT", testrun("KORVANE.COM", "-", ("down",) + ("enter",) * 14),
               "mem > AFTER.OUT"])
        free = {name: re.findall(rb"(\d+) Kb free conventional", d.read(name) or b"")
                for name in ("BEFORE.OUT", "RUNS.OUT", "AFTER.OUT")}
        self.assertEqual(len(free["RUNS.OUT"]), 14)
        self.assertEqual(set(free["RUNS.OUT"]), {free["RUNS.OUT"][0]})
        self.assertEqual(free["AFTER.OUT"], free["BEFORE.OUT"])

    def test_a_command_that_starts_the_launcher_again(self):
        """The inner run, under a driver of its own, runs B.TXT."""
        nest = ('@echo off\nif "%1"=="c:\\WORK\\B.TXT" goto inner\n'
                "C:\\TESTRUN.COM - C:\\KORVANE.COM 5000 5000 1C0D\n"
                "copy EXIT.TXT INNER.TXT > NUL\ngoto end\n:inner\necho inner> INNER.OUT\n:end\n")
        ini = COLOURS + "nested\ncall NEST.BAT %\n*.TXT\n-\n"
        d = self.drive(dict(FILES, **{"korvane.ini": ini, "NEST.BAT": nest}))
        d.run([testrun("KORVANE.COM", "-", ("down", "enter"))])
        self.assertEqual(d.read("INNER.OUT"), b"inner\r\n")
        self.assertEqual(d.read("INNER.TXT"), b"0 0\r\n")
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")

    def test_f1_shows_the_configuration_on_the_grid_screen(self):
        """The dump comes at the help's wait for a key."""
        d = self.drive(dict(FILES, **{"korvane.ini": LAUNCHER_INI}))
        d.run([testrun("KORVANE.COM", "d", ("f1",))])
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")
        screen = Screen(d.read("SCREEN.DMP"))
        self.assertEqual((screen.mode, screen.rows), (3, 50))
        text = [screen.text(row).rstrip() for row in range(50)]
        for line in ("launcher", "echo ran %> RAN.OUT", "*.TXT"):
            self.assertIn(line, text)


class Screens(DosTest):
    def dump(self, program, ini):
        d = self.drive(dict(FILES, **{ini[0]: ini[1]}))
        d.run([testrun(program, "d", ("down", "space"))])
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")
        return Screen(d.read("SCREEN.DMP")), d.read("FONT.DMP"), d.read("ROMFONT.DMP")

    def test_grid_in_50_rows_with_the_names_and_colours(self):
        for program, ini in (("KORVANE.COM", ("korvane.ini", LAUNCHER_INI)),
                             ("TILMORSK.COM", ("tilmorsk.ini", BATCH_INI))):
            with self.subTest(program):
                screen, _, _ = self.dump(program, ini)
                self.assertEqual((screen.mode, screen.rows), (3, 50))
                self.assertEqual(len(screen.cells), 50 * 160)
                rows = [("..", 0x2F), ("A.TXT", 0x4E), ("B.TXT", 0x4E), ("C.TXT", 0x17)]
                for row, (name, attribute) in enumerate(rows):
                    self.assertEqual(screen.text(row, 0, 13).rstrip(), name)
                    self.assertEqual(screen.attribute(row), attribute, name)
                self.assertEqual(screen.text(49).strip(), "")
                self.assertEqual(screen.attribute(49, 79), 0x17)

    def test_launcher_shows_its_font_and_the_batch_maker_the_adapters(self):
        font = screenfont()
        _, korvane, rom = self.dump("KORVANE.COM", ("korvane.ini", LAUNCHER_INI))
        self.assertEqual(korvane, font)
        _, tilmorsk, rom = self.dump("TILMORSK.COM", ("tilmorsk.ini", BATCH_INI))
        self.assertEqual(len(rom), 2048)
        self.assertEqual(tilmorsk, rom)
        self.assertNotEqual(rom, font)


# A .COM of six instructions that asks DOS for a key (0Bh, 07h) and
# ends: under the driver with "d" it dumps the screen as the prompt has it.
POLL = bytes.fromhex("B40B" "CD21" "B407" "CD21" "B8004C" "CD21")


class Leaving(DosTest):
    def test_the_prompt_gets_its_mode_rows_and_font_back(self):
        for program, ini in (("KORVANE.COM", ("korvane.ini", LAUNCHER_INI)),
                             ("TILMORSK.COM", ("tilmorsk.ini", BATCH_INI))):
            with self.subTest(program):
                d = self.drive(dict(FILES, **{ini[0]: ini[1], "POLL.COM": POLL}))
                d.run([testrun("WORK\\POLL.COM", "d"), "copy SCREEN.DMP BEFORE.DMP > NUL",
                       "copy FONT.DMP BEFORE.FNT > NUL", testrun(program, "-", ("down", "space")),
                       testrun("WORK\\POLL.COM", "d")])
                before, after = Screen(d.read("BEFORE.DMP")), Screen(d.read("SCREEN.DMP"))
                self.assertEqual((after.mode, after.rows), (before.mode, before.rows))
                self.assertEqual((after.mode, after.rows), (3, 25))
                self.assertEqual(d.read("FONT.DMP"), d.read("BEFORE.FNT"))

    def test_a_drive_visited_is_left_and_commands_run_from_the_start_drive(self):
        """Z: is DOSBox's own drive; the letter keys go there and back."""
        d = self.drive(dict(FILES, **{"korvane.ini": LAUNCHER_INI}))
        d.run([testrun("KORVANE.COM", "-", ("2C7A", "2E63", "down", "enter")), "cd > CWD.TXT"])
        self.assertEqual(d.read("RAN.OUT"), b"ran c:\\WORK\\A.TXT\r\n")
        self.assertEqual(d.read("CWD.TXT"), b"C:\\WORK\r\n")
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")


class ReadOnlyDrive(DosTest):
    """A folder mounted as a CD-ROM refuses every write, as a
    write-protected disk does; the exit status comes through ERRORLEVEL."""

    def run_on_cdrom(self, program, files, keys):
        d = self.drive({})
        cd = os.path.join(d.root, "CD")
        os.makedirs(os.path.join(cd, "WORK"))
        for name, data in files.items():
            with open(os.path.join(cd, "WORK", name), "wb") as f:
                f.write(data.replace("\n", "\r\n").encode("cp437"))
        levels = ["if errorlevel %d echo %d> C:\\WORK\\LEVEL%d.TXT" % (n, n, n) for n in (1, 2, 3, 4)]
        d.run(["mount d " + cd + " -t cdrom", "d:", "cd \\WORK",
               testrun(program, "-", keys, redirect="C:\\WORK\\OUT.TXT")] + levels + ["c:"])
        status = max([n for n in (1, 2, 3, 4) if d.read("LEVEL%d.TXT" % n) == b"%d\r\n" % n] or [0])
        return d.read("OUT.TXT"), status, os.path.join(cd, "WORK")

    def test_the_batch_maker_says_why_and_ends_with_status_2(self):
        cases = (({"TEMP.BAT": "old\n"}, b"ERROR: Can't write temp.bat"),
                 ({}, b"ERROR: Can't open temp.bat"))
        for extra, message in cases:
            with self.subTest(message):
                files = dict(FILES, **{"tilmorsk.ini": BATCH_INI}, **extra)
                out, status, work = self.run_on_cdrom("TILMORSK.COM", files, ("down", "space", "enter"))
                self.assertTrue(out.endswith(b"\r\n" + message + b"\r\n"), out)
                self.assertEqual(status, 2)
                self.assertEqual(sorted(os.listdir(work)), sorted(files))

    def test_a_list_that_cannot_be_written_ends_with_status_3_and_stays(self):
        listed = "d:\\WORK\\\nA.TXT\nB.TXT\nC.TXT\n"
        files = dict(FILES, **{"korvane.ini": LAUNCHER_INI, "F.-O-": listed})
        out, status, work = self.run_on_cdrom("KORVANE.COM", files, ("down", "enter", "5300", "insert"))
        self.assertTrue(out.endswith(b"\r\nERROR: Can't write d:\\WORK\\F.-O-\r\n"), out)
        self.assertEqual(status, 3)
        with open(os.path.join(work, "F.-O-"), "rb") as f:
            self.assertEqual(f.read(), listed.replace("\n", "\r\n").encode())
        self.assertEqual(sorted(os.listdir(work)), sorted(files))


class FullDirectory(DosTest):
    def test_a_list_is_saved_in_a_root_directory_with_no_room_to_spare(self):
        """No free entry: no scratch file can be made and the list is
        written in place. Two (DOSBox's rename makes the new entry before
        it drops the old one): the scratch file replaces the list through
        the backup name. Either way nothing else is left behind."""
        listed = b"a:\\\r\nA.TXT\r\nB.TXT\r\nC.TXT\r\n"
        files = {"KORVANE.INI": LAUNCHER_INI.replace("\n", "\r\n").encode(), "F.-O-": listed,
                 "A.TXT": b"a\r\n", "B.TXT": b"b\r\n", "C.TXT": b"c\r\n"}
        for free in (0, 2):
            with self.subTest(free=free):
                d = self.drive({})
                path = os.path.join(d.root, "FLOPPY.IMG")
                with open(path, "wb") as f:
                    f.write(floppy(files, 224 - len(files) - free))
                # the list is the root's first entry; opened, its cursor
                # stands on B.TXT
                d.run(["imgmount a " + path + " -t floppy", "a:",
                       "C:\\TESTRUN.COM - C:\\KORVANE.COM 1C0D 5300 5200",
                       "if errorlevel 1 echo 1> C:\\LEVEL.TXT", "c:"])
                with open(path, "rb") as f:
                    left = {name: data for name, data in rootfiles(f.read()).items()
                            if not name.startswith("FILL")}
                # what a reader sees: written in place, the list ends at its
                # 1Ah mark; DOSBox's image driver does not cut the file at a
                # write of no bytes, so the filler after the mark may stay
                self.assertEqual(left.pop("F.-O-").split(b"\x1a")[0], b"a:\\\r\nA.TXT\r\nC.TXT\r\n")
                self.assertEqual(left.pop("EXIT.TXT", b"0 0\r\n"), b"0 0\r\n")
                self.assertEqual(left, {k: v for k, v in files.items() if k != "F.-O-"})
                with open(os.path.join(d.root, "LEVEL.TXT"), "rb") as f:
                    self.assertEqual(f.read(), b"")


class Missing(DosTest):
    def test_without_configuration_the_message_and_status_1(self):
        for program, message in (("KORVANE.COM", b"KORVANE.INI"), ("TILMORSK.COM", b"tilmorsk.ini")):
            with self.subTest(program):
                d = self.drive(FILES)
                d.run([testrun(program, "-", (), redirect="OUT.TXT")])
                self.assertEqual(d.read("OUT.TXT"), b"\r\nERROR: Can't find " + message + b"\r\n")
                self.assertEqual(d.read("EXIT.TXT"), b"1 0\r\n")
                self.assertIsNone(d.read("TEMP.BAT"))


class Units(DosTest):
    def test_the_unit_tests_pass_on_dos(self):
        d = self.drive({})
        for sub in ("SCAN", "SCAN/DIRA", "SCAN/DIRB"):
            os.mkdir(os.path.join(d.work, sub))
        for name in ("X.COM", "Y.TXT", "Z.TXT", "W.BAT", "L.-O-"):
            d.write("SCAN/" + name, "")
        d.run(["C:\\UNITTEST.COM"])
        result = (d.read("RESULT.TXT") or b"").decode("cp437")
        with open(os.path.join(BUILD, "UNITTEST.TXT"), "w") as f:
            f.write(result)
        last = result.splitlines()[-1] if result else "no result"
        self.assertRegex(last, r"^[1-9][0-9]* passed, 0 failed$", result)


if __name__ == "__main__":
    unittest.main()

"""The DOS programs as a person uses them, in DOSBox: keys in the BIOS
buffer, the screen and font read back, files checked byte for byte."""
import os
import subprocess
import unittest

from dosbox import BUILD, Drive, Screen, testrun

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
        d = self.drive(dict(FILES, **{"korvane.ini": LAUNCHER_INI,
                                      "F.-O-": "c:\\WORK\\\nA.TXT\nB.TXT\nC.TXT\n"}))
        # open the list (the cursor then stands on B.TXT), Delete, Insert
        d.run([testrun("KORVANE.COM", "-", ("down", "enter", "5300", "insert"))])
        self.assertEqual(d.read("EXIT.TXT"), b"0 0\r\n")
        self.assertEqual(d.read("F.-O-"), b"c:\\WORK\\\r\nA.TXT\r\nC.TXT\r\n")
        self.assertEqual(sorted(n for n in os.listdir(d.work) if n.startswith("F.")), ["F.-O-"])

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

"""Both programs as a Linux user meets them: the command line, the
configuration found in the user's folder, and what an install leaves."""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from fixture import config  # noqa: E402
from tmuxpane import Pane  # noqa: E402

BUILD = os.path.abspath(os.environ.get("KORVANE_BUILD", os.path.join(HERE, "..", "..", "build")))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
VERSION = os.environ.get("KORVANE_VERSION", "")
PROGRAMS = {
    "korvane": "\nERROR: Can't find KORVANE.INI\n",
    "tilmorsk": "\nERROR: Can't find tilmorsk.ini\n",
}
SECTIONS = [("type %", ["*.TXT"])]


class Folders(unittest.TestCase):
    """A start directory mapped as drive D:, a home and an XDG folder, all
    empty until a case fills them."""

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="korvane-cli-")
        self.start = self.folder("start")
        self.home = self.folder("home")
        self.xdg = self.folder("xdg")
        with open(os.path.join(self.start, "ONE.TXT"), "w") as f:
            f.write("one\r\n")

    def tearDown(self):
        shutil.rmtree(self.top, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.top, name)
        os.makedirs(path)
        return path

    def env(self, **extra):
        environment = {"DOSDRIVES": "d=" + self.start, "HOME": self.home,
                       "XDG_CONFIG_HOME": self.xdg, "LANG": "C.UTF-8"}
        environment.update(extra)
        return environment

    def run_program(self, program, args, **env):
        environment = dict(os.environ)
        environment.update(self.env(**env))
        return subprocess.run([os.path.join(BUILD, program)] + args, cwd=self.start,
                              env=environment, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=10)

    def put(self, directory, name, title):
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, name), "w", newline="") as f:
            f.write(config(SECTIONS).replace("end-to-end fixture", title))


class CommandLine(Folders):
    def test_help_says_what_and_where(self):
        for program in PROGRAMS:
            for flag in ("--help", "-h"):
                with self.subTest(program=program, flag=flag):
                    r = self.run_program(program, [flag])
                    self.assertEqual((r.returncode, r.stderr), (0, ""))
                    lines = r.stdout.splitlines()
                    self.assertEqual(lines[0], "Usage: %s [--help | --version]" % program)
                    text = " ".join(lines)
                    ini = program + ".ini"
                    for needle in (ini + " in the directory %s starts in" % program,
                                   "$XDG_CONFIG_HOME/%s/%s" % (program, ini),
                                   "~/.config/%s/%s" % (program, ini),
                                   "/share/doc/korvane/examples/" + ini,
                                   "man %s (" % program, "/share/man/man1/%s.1)" % program):
                        self.assertIn(needle, text)

    def test_version_names_the_program(self):
        self.assertTrue(VERSION)
        for program in PROGRAMS:
            r = self.run_program(program, ["--version"])
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "%s %s\n" % (program, VERSION), ""))

    def test_any_other_argument_is_a_mistake(self):
        usage = self.run_program("korvane", ["--help"]).stdout
        for args in (["-x"], ["--helpx"], ["help"], ["-"], [""], ["--help", "x"],
                     ["--version", "--help"], ["-hh"]):
            with self.subTest(args=args):
                r = self.run_program("korvane", args)
                self.assertEqual((r.returncode, r.stdout), (2, ""))
                self.assertTrue(r.stderr.startswith("korvane: unknown argument '%s'\n" % args[0]))
                self.assertTrue(r.stderr.endswith(usage))

    def test_no_argument_and_no_configuration_is_as_before(self):
        for program, message in PROGRAMS.items():
            r = self.run_program(program, [])
            self.assertEqual((r.returncode, r.stdout, r.stderr), (1, message, ""))


class ConfigurationLookup(Folders):
    """Where each program finds its file; the title line F1 shows tells
    which file was read."""

    def shown(self, program, env):
        """The title F1 shows, or the exit status and output without a grid."""
        with Pane([os.path.join(BUILD, program)], self.start, self.env(**env)) as pane:
            screen = pane.waitfor(lambda s: "ONE.TXT" in s or "ERROR" in s)
            if "ERROR" in screen:
                return pane.status(), screen.strip()
            pane.keys("F1")
            screen = pane.waitfor(lambda s: "from " in s)
            title = [line for line in screen.splitlines() if line.startswith("from ")][0]
            pane.keys("Space")
            pane.waittext("ONE.TXT")
            pane.keys("Escape")
            self.assertEqual(pane.status(), 0)
            return title

    def test_start_directory_then_user_folder(self):
        home_config = os.path.join(self.home, ".config")
        for program, message in PROGRAMS.items():
            ini = program + ".ini"
            missing = (1, message.strip())
            cases = [
                # where the files are, the environment, what is read
                ({"start": self.start, "xdg": os.path.join(self.xdg, program)}, {}, "from start"),
                ({"xdg": os.path.join(self.xdg, program)}, {}, "from xdg"),
                ({"home": os.path.join(home_config, program)}, {"XDG_CONFIG_HOME": ""}, "from home"),
                ({"home": os.path.join(home_config, program)}, {"XDG_CONFIG_HOME": "xdg"}, "from home"),
                ({"home": os.path.join(home_config, program)}, {}, missing),
                ({"xdg": os.path.join(self.xdg, "other")}, {}, missing),
                ({"xdg": self.xdg}, {}, missing),
                ({}, {}, missing),
            ]
            for files, env, want in cases:
                with self.subTest(program=program, files=sorted(files), env=env):
                    for title, directory in files.items():
                        self.put(directory, ini, "from " + title)
                    self.assertEqual(self.shown(program, env), want)
                    for directory in files.values():
                        os.unlink(os.path.join(directory, ini))


class Installed(unittest.TestCase):
    def test_install_puts_programs_pages_and_examples_under_the_prefix(self):
        destdir = tempfile.mkdtemp(prefix="korvane-install-")
        try:
            subprocess.run(["cmake", "--install", BUILD], env=dict(os.environ, DESTDIR=destdir),
                           check=True, capture_output=True)
            for program in PROGRAMS:
                with self.subTest(program=program):
                    installed = destdir + os.path.join(os.environ["KORVANE_BINDIR"], program)
                    r = subprocess.run([installed, "--version"], capture_output=True, text=True)
                    self.assertEqual(r.stdout, "%s %s\n" % (program, VERSION))
                    # the files --help names are the ones installed
                    usage = subprocess.run([installed, "--help"], capture_output=True, text=True).stdout
                    example = usage.split("Example configuration: ")[1].split("\n")[0]
                    page = usage.split("man %s (" % program)[1].split(")")[0]
                    with open(destdir + example, "rb") as f, \
                            open(os.path.join(SOURCE, "demo", program + ".ini"), "rb") as demo:
                        self.assertEqual(f.read(), demo.read())
                    with open(destdir + page) as f, \
                            open(os.path.join(SOURCE, "docs", program + ".1")) as source:
                        self.assertEqual(f.read(), source.read())
        finally:
            shutil.rmtree(destdir, ignore_errors=True)


class ManualPages(unittest.TestCase):
    SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "MOUSE", "CONFIGURATION",
                "LIST FILES", "DRIVES AND NAMES", "THE COMMAND PROCESSOR", "ENVIRONMENT",
                "FILES", "EXIT STATUS", "SEE ALSO"]

    def test_pages_format_cleanly_and_answer_each_question(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                page = os.path.join(SOURCE, "docs", program + ".1")
                r = subprocess.run(["groff", "-man", "-ww", "-Tutf8", page],
                                   capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assertEqual((r.returncode, r.stderr), (0, ""))
                plain = re.sub(".\b", "", r.stdout)
                headings = [line for line in plain.splitlines() if line[:1].isalpha()]
                want = self.SECTIONS + (["THE BATCH FILES"] if program == "tilmorsk" else [])
                self.assertEqual(sorted(set(want) - set(headings)), [])
                for needle in ("DOSDRIVES", "COMSPEC", "XDG_CONFIG_HOME", "temp.bat", "-O-",
                               "~/.config/%s/%s.ini" % (program, program)):
                    self.assertIn(needle, plain)


if __name__ == "__main__":
    unittest.main()

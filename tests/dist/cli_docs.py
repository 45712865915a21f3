#!/usr/bin/env python3
"""The manual page and the bash completion against the program: every option
that a help text prints is documented and completed, and the completion
offers what each place on the command line takes.

Usage: cli_docs.py CORVALEN MANUAL_PAGE COMPLETION_FILE
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

CORVALEN, MANUAL, COMPLETION = (os.path.abspath(a) for a in sys.argv[1:4])
OPTION = re.compile(r"(?<![\w-])--?[A-Za-z][\w-]*")


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=60, **kw)


def help_options(*command):
    """The options a help text lists: the lines that begin with an option."""
    out = run(CORVALEN, *command, "--help").stdout
    options = set()
    for line in out.splitlines():
        if re.match(r"^ {2,}-", line):
            options.update(OPTION.findall(line.strip().split("  ")[0]))
    return options


def manual_sections():
    """Section title -> the options its paragraph tags name."""
    text = run("man", "-l", MANUAL, env=dict(os.environ, MANWIDTH="80", MANPAGER="cat")).stdout
    sections, current = {}, None
    for line in text.splitlines():
        if line and not line[0].isspace():
            current = sections.setdefault(line.strip(), set())
        elif current is not None and re.match(r"^ {7}\S", line):
            current.update(OPTION.findall(line.strip().split("  ")[0]))
    return sections


def complete(line, cwd=None):
    """What the completion offers for the command line, the cursor at its end."""
    words = shlex.split(line) + ([""] if line.endswith(" ") else [])
    script = 'source %s; COMP_WORDS=(%s); COMP_CWORD=%d; _corvalen; printf "%%s\\n" "${COMPREPLY[@]}"' % (
        shlex.quote(COMPLETION), " ".join(shlex.quote(w) for w in words), len(words) - 1)
    r = run("bash", "--norc", "--noprofile", "-c", script, cwd=cwd)
    assert r.returncode == 0 and not r.stderr, r.stderr
    return sorted(w for w in r.stdout.split("\n") if w)


class OptionsDocumented(unittest.TestCase):
    def test_help_texts_list_options(self):
        # Guards the parsing below: an empty set would pass everything.
        self.assertLessEqual({"--text", "--settings", "--help", "-h"}, help_options("stamp"))
        self.assertLessEqual({"--json", "--settings", "--help"}, help_options("tags"))

    def test_every_option_is_in_the_manual(self):
        sections = manual_sections()
        for command, section in (("stamp", "STAMP OPTIONS"), ("tags", "TAGS OPTIONS"), ("watch", "WATCH OPTIONS")):
            with self.subTest(command=command):
                self.assertEqual(help_options(command) - sections[section], set())

    def test_every_option_is_completed(self):
        for command in ("stamp", "tags", "watch"):
            with self.subTest(command=command):
                offered = set(complete("corvalen %s -" % command))
                self.assertEqual(help_options(command) - offered, set())
        self.assertEqual(complete("corvalen "), ["--help", "--version", "stamp", "tags", "watch"])


class SettingsFileNamed(unittest.TestCase):
    def test_help_names_the_settings_file_in_use(self):
        env = {k: v for k, v in os.environ.items() if k != "XDG_CONFIG_HOME"}
        cases = ((dict(env, XDG_CONFIG_HOME="/elsewhere/config"), "/elsewhere/config/Quenderby/Corvalen.conf"),
                 (dict(env, HOME="/home/someone"), "/home/someone/.config/Quenderby/Corvalen.conf"))
        for environment, expected in cases:
            with self.subTest(expected=expected):
                r = run(CORVALEN, "--help", env=environment)
                self.assertEqual(r.returncode, 0)
                self.assertIn("\nSettings: %s\n" % expected, r.stdout)
                self.assertFalse(os.path.exists(expected))


class Completion(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        for d in ("In Box", "out"):
            os.mkdir(os.path.join(self.tmp.name, d))
        for f in ("a.jpg", "B.JPEG", "notes.txt", "club.conf"):
            open(os.path.join(self.tmp.name, f), "w").close()

    def tearDown(self):
        self.tmp.cleanup()

    def at(self, line):
        return complete(line, cwd=self.tmp.name)

    def test_commands_and_option_values(self):
        self.assertEqual(self.at("corvalen st"), ["stamp"])
        self.assertEqual(self.at("corvalen stamp --pos"), ["--position"])
        self.assertEqual(self.at("corvalen stamp --position Top"), ["Top-Center", "Top-Left", "Top-Right"])
        self.assertEqual(self.at("corvalen stamp --position Cen"), ["Center", "Center-Left", "Center-Right"])
        self.assertEqual(self.at("corvalen stamp --outline "), [])
        self.assertEqual(self.at("corvalen stamp --size "), ["Auto"])
        self.assertEqual(self.at("corvalen stamp --size 20%"), ["20%height", "20%long", "20%short", "20%width"])
        self.assertEqual(self.at("corvalen stamp --size 5%s"), ["5%short"])
        self.assertEqual(self.at("corvalen stamp --quality "), ["same"])
        self.assertEqual(self.at("corvalen stamp --format "), ["jpeg", "same"])
        self.assertEqual(self.at("corvalen tags --j"), ["--json"])

    def test_preset_names_from_the_settings_file_in_use(self):
        with open(os.path.join(self.tmp.name, "club.conf"), "w") as f:
            f.write('[Presets]\nCurrent = "Web"\n\n[Presets/Web/Font]\nName = "x"\n\n'
                    '[Presets/Web/Stamp]\nText = "y"\n\n[Presets/a%2Fb c/Stamp]\nText = "z"\n')
        self.assertEqual(self.at("corvalen stamp --settings club.conf --preset "), ["Web", "a/b\\ c"])
        self.assertEqual(self.at("corvalen stamp --settings club.conf --preset w"), ["Web"])
        self.assertEqual(self.at("corvalen stamp --settings none.conf --preset "), [])

    def test_folders_and_photos_for_source_and_destination_only(self):
        self.assertEqual(self.at("corvalen stamp "), ["B.JPEG", "In Box", "a.jpg", "out"])
        self.assertEqual(self.at("corvalen stamp --recursive --text x o"), ["out"])
        self.assertEqual(self.at("corvalen stamp In\\ Box "), ["B.JPEG", "In Box", "a.jpg", "out"])
        self.assertEqual(self.at("corvalen stamp In\\ Box out "), [])  # a folder and its destination
        self.assertEqual(self.at("corvalen stamp a.jpg out "), ["B.JPEG", "In Box", "a.jpg", "out"])  # photos...
        # The value of an option is no folder argument.
        self.assertEqual(self.at("corvalen stamp --text in --offset 1,1 in "), ["B.JPEG", "In Box", "a.jpg", "out"])
        self.assertEqual(self.at("corvalen stamp --log-format "), ["jsonl", "text"])

    def test_photos_after_tags_and_any_file_for_settings(self):
        self.assertEqual(self.at("corvalen tags "), ["B.JPEG", "In Box", "a.jpg", "out"])
        self.assertEqual(self.at("corvalen tags a.jpg "), ["B.JPEG", "In Box", "a.jpg", "out"])
        self.assertEqual(self.at("corvalen tags --settings c"), ["club.conf"])
        self.assertEqual(self.at("corvalen stamp --settings "),
                         ["B.JPEG", "In Box", "a.jpg", "club.conf", "notes.txt", "out"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)

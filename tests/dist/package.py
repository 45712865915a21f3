#!/usr/bin/env python3
"""The Debian package that scripts/package makes of a build: its control
fields and its contents, as dpkg-deb reads them.

Usage: package.py BUILD_DIR PACKAGE_SCRIPT
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD, SCRIPT = sys.argv[1], sys.argv[2]


def run(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120)


def dependency_names(depends):
    """Package names of a Depends field; alternatives count each."""
    names = []
    for clause in depends.split(","):
        for alternative in clause.split("|"):
            names.append(re.sub(r"\s*\(.*\)", "", alternative).strip().split(":")[0])
    return names


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        r = run(SCRIPT, "--no-build", BUILD, cls.tmp.name)
        assert r.returncode == 0, r.stdout + r.stderr
        debs = glob.glob(os.path.join(cls.tmp.name, "*.deb"))
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        assert r.stdout.strip() == cls.deb, r.stdout

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        r = run("dpkg-deb", "--field", self.deb, name)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def test_control_fields(self):
        version = run(os.path.join(BUILD, "corvalen"), "--version").stdout.split()[-1]
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "corvalen_%s_%s.deb" % (version, arch))
        self.assertEqual(self.field("Package"), "corvalen")
        self.assertEqual(self.field("Version"), version)
        self.assertEqual(self.field("Architecture"), arch)
        self.assertEqual(self.field("Section"), "graphics")
        self.assertTrue(self.field("Maintainer"))
        self.assertTrue(self.field("Description").startswith("stamp "))
        self.assertIn("Depends:", run("dpkg-deb", "--info", self.deb).stdout)
        self.assertIn("bash-completion", dependency_names(self.field("Recommends")))

    def test_dependencies_are_read_off_the_program_and_are_distribution_packages(self):
        names = dependency_names(self.field("Depends"))
        # What the program links, found by dpkg-shlibdeps, and the stamp font.
        for needed in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6xml6",
                       "libjpeg62-turbo", "fonts-liberation"):
            self.assertIn(needed, names)
        self.assertNotIn("corvalen", names)
        have_lists = bool(glob.glob("/var/lib/apt/lists/*_Packages"))
        for name in names:
            with self.subTest(dependency=name):
                # The build machine has it from the distribution...
                status = run("dpkg-query", "-W", "-f=${Status}", name).stdout
                self.assertEqual(status, "install ok installed")
                # ...and the distribution's archive offers it.
                if have_lists:
                    self.assertEqual(run("apt-cache", "show", "--no-all-versions", name).returncode, 0)

    def test_contents_lie_under_usr(self):
        r = run("dpkg-deb", "--contents", self.deb)
        self.assertEqual(r.returncode, 0, r.stderr)
        entries = [line.split()[-1] for line in r.stdout.splitlines()]
        owners = {line.split()[1] for line in r.stdout.splitlines()}
        self.assertEqual(owners, {"root/root"})
        self.assertEqual([e for e in entries if not e.startswith("./usr/")], [])
        files = sorted(e for e in entries if not e.endswith("/"))
        self.assertEqual(files, [
            "./usr/bin/corvalen",
            "./usr/share/applications/com.quenderby.corvalen.desktop",
            "./usr/share/bash-completion/completions/corvalen",
            "./usr/share/doc/corvalen/copyright",
            "./usr/share/icons/hicolor/128x128/apps/corvalen.png",
            "./usr/share/icons/hicolor/256x256/apps/corvalen.png",
            "./usr/share/icons/hicolor/48x48/apps/corvalen.png",
            "./usr/share/icons/hicolor/scalable/apps/corvalen.svg",
            "./usr/share/man/man1/corvalen.1.gz",
            "./usr/share/metainfo/com.quenderby.corvalen.metainfo.xml",
        ])

    def test_copyright_file_is_machine_readable(self):
        root = os.path.join(self.tmp.name, "copyright-root")
        self.assertEqual(run("dpkg-deb", "--extract", self.deb, root).returncode, 0)
        with open(os.path.join(root, "usr/share/doc/corvalen/copyright"), encoding="utf-8") as f:
            paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
        fields = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", p, re.M)) for p in paragraphs]
        self.assertEqual(fields[0]["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        files = [f for f in fields if "Files" in f]
        self.assertEqual(files[0]["Files"], "*")
        self.assertTrue(files[0]["Copyright"] and files[0]["License"])
        # A licence without its text in the paragraph would need a paragraph of its own.
        self.assertIn("\n ", paragraphs[fields.index(files[0])])

    def test_packaged_program_is_stripped_and_runs(self):
        root = os.path.join(self.tmp.name, "root")
        self.assertEqual(run("dpkg-deb", "--extract", self.deb, root).returncode, 0)
        program = os.path.join(root, "usr/bin/corvalen")
        self.assertNotIn(".debug_info", run("readelf", "-S", "-W", program).stdout)
        r = run(program, "--version")
        self.assertEqual((r.returncode, r.stdout.split()[0]), (0, "corvalen"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)

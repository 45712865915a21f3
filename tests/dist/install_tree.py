#!/usr/bin/env python3
"""`cmake --install` into a temporary prefix, and the installed tree checked
with the desktop's own validators: the menu entry, the AppStream file, the
manual page, the icons, and that they name each other and the program.

Usage: install_tree.py BUILD_DIR
"""
import configparser
import glob
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

BUILD = sys.argv[1]
APP_ID = "com.quenderby.corvalen"


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120, **kw)


def png_problem(path, size):
    """None for a whole PNG of size x size pixels, else what is wrong with it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "no PNG signature"
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        if pos + 12 > len(data):
            return "truncated chunk"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            return "bad CRC in " + kind.decode("latin-1")
        chunks.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if chunks[0] != b"IHDR" or chunks[-1] != b"IEND":
        return "chunks out of order"
    if (width, height) != (size, size):
        return "size %dx%d" % (width, height)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    if depth != 8 or channels is None:
        return "unexpected pixel format"
    if len(zlib.decompress(idat)) != height * (1 + width * channels):
        return "picture data of the wrong size"
    return None


class InstallTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = os.path.join(cls.tmp.name, "prefix")
        r = run("cmake", "--install", BUILD, "--prefix", cls.prefix)
        assert r.returncode == 0, r.stdout + r.stderr
        cls.share = os.path.join(cls.prefix, "share")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def installed(self):
        return sorted(os.path.relpath(os.path.join(root, n), self.prefix)
                      for root, _, names in os.walk(self.prefix) for n in names)

    def test_the_tree_holds_what_a_desktop_needs_and_nothing_else(self):
        self.assertEqual(self.installed(), [
            "bin/corvalen",
            "share/applications/%s.desktop" % APP_ID,
            "share/bash-completion/completions/corvalen",
            "share/doc/corvalen/copyright",
            "share/icons/hicolor/128x128/apps/corvalen.png",
            "share/icons/hicolor/256x256/apps/corvalen.png",
            "share/icons/hicolor/48x48/apps/corvalen.png",
            "share/icons/hicolor/scalable/apps/corvalen.svg",
            "share/man/man1/corvalen.1.gz",
            "share/metainfo/%s.metainfo.xml" % APP_ID,
        ])
        self.assertTrue(os.access(os.path.join(self.prefix, "bin/corvalen"), os.X_OK))

    def test_menu_entry_is_valid_and_starts_the_installed_program_with_its_icon(self):
        entry = os.path.join(self.share, "applications", APP_ID + ".desktop")
        r = run("desktop-file-validate", entry)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        parser = configparser.RawConfigParser()
        parser.optionxform = str
        parser.read(entry, encoding="utf-8")
        e = parser["Desktop Entry"]
        self.assertEqual(e["Exec"], "corvalen")
        self.assertEqual(e["Categories"], "Graphics;Photography;")
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "bin", e["Exec"])))
        for size in ("48x48", "128x128", "256x256"):
            self.assertTrue(os.path.isfile(os.path.join(
                self.share, "icons/hicolor", size, "apps", e["Icon"] + ".png")), size)
        self.assertTrue(os.path.isfile(os.path.join(self.share, "icons/hicolor/scalable/apps", e["Icon"] + ".svg")))

    def test_appstream_file_is_valid_and_carries_the_program_version(self):
        meta = os.path.join(self.share, "metainfo", APP_ID + ".metainfo.xml")
        r = run("appstreamcli", "validate", "--no-net", "--strict", "--pedantic", meta)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn("\nP:", "\n" + r.stdout)  # not even a pedantic hint
        root = ET.parse(meta).getroot()
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable"), APP_ID + ".desktop")
        version = run(os.path.join(self.prefix, "bin/corvalen"), "--version").stdout.split()[-1]
        self.assertEqual([rel.get("version") for rel in root.iter("release")][0], version)

    def test_manual_renders_without_warnings(self):
        page = os.path.join(self.share, "man/man1/corvalen.1.gz")
        r = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80", MANPAGER="cat"))
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertTrue(r.stdout.startswith("CORVALEN(1)"))
        self.assertTrue(all(len(line) <= 80 for line in r.stdout.splitlines()))
        for section in ("SYNOPSIS", "STAMP OPTIONS", "TAGS OPTIONS", "SETTINGS", "EXIT STATUS", "EXAMPLES"):
            self.assertIn("\n" + section + "\n", r.stdout)
        self.assertNotIn("@", r.stdout.replace("@(", ""))  # every placeholder filled in

    def test_icons_are_whole_pictures(self):
        for size in (48, 128, 256):
            path = os.path.join(self.share, "icons/hicolor/%dx%d/apps/corvalen.png" % (size, size))
            self.assertIsNone(png_problem(path, size), path)
        svg = ET.parse(os.path.join(self.share, "icons/hicolor/scalable/apps/corvalen.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")  # square, as icon themes need

    def test_png_check_rejects_damage(self):
        path = os.path.join(self.share, "icons/hicolor/48x48/apps/corvalen.png")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        self.assertEqual(png_problem(path, 128), "size 48x48")
        data[40] ^= 0xFF
        damaged = os.path.join(self.tmp.name, "damaged.png")
        with open(damaged, "wb") as f:
            f.write(data)
        self.assertIsNotNone(png_problem(damaged, 48))

    def test_installed_program_runs(self):
        r = run(os.path.join(self.prefix, "bin/corvalen"), "--help")
        self.assertEqual(r.returncode, 0)
        self.assertIn("Settings: ", r.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)

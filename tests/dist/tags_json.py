#!/usr/bin/env python3
"""`corvalen tags --json` against the text output, photo by photo, on every
sample photo (damaged and missing ones included).

Usage: tags_json.py CORVALEN SAMPLES_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CORVALEN, SAMPLES = sys.argv[1], sys.argv[2]


def visible(value):
    """The text output's escaping of control characters."""
    out = []
    for c in value:
        if c == "\r":
            out.append("\\r")
        elif c == "\n":
            out.append("\\n")
        elif c == "\t":
            out.append("\\t")
        elif ord(c) < 0x20 or ord(c) == 0x7F or 0x80 <= ord(c) <= 0x9F:
            out.append("\\x%02x" % ord(c))
        elif c in "\u2028\u2029":
            out.append("\\u%04x" % ord(c))
        else:
            out.append(c)
    return "".join(out)


def parse_text(out):
    """photo -> [(tag, value)] from the text output, in printed order."""
    photos, current = {}, None
    for line in out.split("\n"):
        if not line:
            continue
        tag, tab, value = line.partition("\t")
        if tab and tag.startswith("%"):
            photos[current].append((tag, value))
        else:
            current = line
            photos[current] = []
    return photos


class TagsJson(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.settings = os.path.join(self.tmp.name, "settings.conf")
        # A date with tabs in it: the text form escapes them, JSON need not.
        with open(self.settings, "w", encoding="utf-8") as f:
            f.write('[Format]\nDate = "DD$MM$YYYY"\nDateSeparator = "\\t"\n')
        self.photos = sorted(
            os.path.join(root, name)
            for root, _, names in os.walk(SAMPLES)
            for name in names
            if name.lower().endswith((".jpg", ".jpeg")))
        self.photos.append(os.path.join(self.tmp.name, "missing.jpg"))
        self.photos.append(SAMPLES)  # a folder

    def tearDown(self):
        self.tmp.cleanup()

    def run_tags(self, *options):
        return subprocess.run([CORVALEN, "tags", "--settings", self.settings, *options, *self.photos],
                              capture_output=True, text=True, timeout=120)

    def test_json_equals_the_text_output(self):
        text = self.run_tags()
        js = self.run_tags("--json")
        self.assertEqual(js.returncode, text.returncode)
        self.assertEqual(js.returncode, 1)  # the missing photo and the folder
        self.assertEqual(js.stderr, text.stderr)

        objects = json.loads(js.stdout)
        self.assertIsInstance(objects, list)
        self.assertEqual([o["SourceFile"] for o in objects], self.photos)
        by_text = parse_text(text.stdout)
        failed = 0
        for photo, obj in zip(self.photos, objects):
            with self.subTest(photo=photo):
                self.assertTrue(all(isinstance(v, str) for v in obj.values()))
                if "Error" in obj:
                    failed += 1
                    self.assertEqual(set(obj), {"SourceFile", "Error"})
                    self.assertNotIn(photo, by_text)
                    self.assertIn("corvalen tags: %s: %s\n" % (photo, obj["Error"]), js.stderr)
                    continue
                pairs = by_text[photo]
                self.assertEqual(len(pairs), 34)
                self.assertEqual(set(obj), {"SourceFile"} | {tag for tag, _ in pairs})
                for tag, value in pairs:
                    self.assertEqual(visible(obj[tag]), value, tag)
        # Only the missing file, the folder and the truly unreadable samples fail.
        self.assertEqual(failed, len(self.photos) - len(by_text))
        self.assertGreaterEqual(len(by_text), 40)
        canon = objects[self.photos.index(os.path.join(SAMPLES, "cameras", "Canon_40D.jpg"))]
        self.assertEqual(canon["%date%"], "30\t05\t2008")
        self.assertEqual(canon["%model%"], "Canon EOS 40D")
        missing = objects[-2]
        self.assertEqual(missing["Error"], "no such file")

    def test_every_photo_failing_still_gives_an_array(self):
        self.photos = [os.path.join(self.tmp.name, "missing.jpg")]
        js = self.run_tags("--json")
        self.assertEqual(js.returncode, 1)
        self.assertEqual(json.loads(js.stdout), [{"SourceFile": self.photos[0], "Error": "no such file"}])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=1)

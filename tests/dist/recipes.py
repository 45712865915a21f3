#!/usr/bin/env python3
"""The recipes of the manual page and the README, run as they are written:
each line below must appear in both, and running it (hosts and shared
folders replaced by local ones) stamps every photo exactly once.

Usage: recipes.py CORVALEN MANUAL_PAGE README SAMPLES_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

CORVALEN, MANUAL, README, SAMPLES = (os.path.abspath(a) for a in sys.argv[1:5])

FIND = "find photos -name '*.jpg' -print0 | corvalen stamp --files-from - -0 --base photos stamped"
PARALLEL = "parallel -j 4 corvalen stamp --recursive --skip-existing --shard {}/4 photos stamped ::: 0 1 2 3"
SSHLOGIN = ("parallel -S host1,host2,host3,host4 -j 1 corvalen stamp --recursive --skip-existing --shard {}/4 "
            "/shared/photos /shared/stamped ::: 0 1 2 3")
SLURM = ('corvalen stamp --recursive --skip-existing --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" '
         "/shared/photos /shared/stamped")
KUBERNETES = "corvalen stamp --recursive --skip-existing --shard $JOB_COMPLETION_INDEX/4 /data/photos /data/stamped"
ONE_PHOTO = "corvalen stamp - -o - < in.jpg > out.jpg"
WATCH = "corvalen watch --settle 2000 incoming stamped"
ALL = (FIND, PARALLEL, SSHLOGIN, SLURM, KUBERNETES, ONE_PHOTO, WATCH)


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def flat(text):
    """The text with its line continuations joined and its blanks as one."""
    return re.sub(r"\s+", " ", re.sub(r"\\\n", " ", text))


def manual_text():
    r = subprocess.run(["man", "-l", MANUAL], capture_output=True, text=True,
                       env=dict(os.environ, MANWIDTH="400", MANPAGER="cat"))
    return flat(r.stdout)


def options():
    return subprocess.run([CORVALEN, "stamp", "--help"], capture_output=True, text=True).stdout


def local(line):
    """The cluster's hosts and shared folders as this machine's."""
    return line.replace("host1,host2,host3,host4", ":").replace("/shared/", "").replace("/data/", "")


class Documented(unittest.TestCase):
    def test_each_recipe_is_in_the_manual_and_the_readme(self):
        manual, readme = manual_text(), flat(read(README, "r"))
        for line in ALL:
            with self.subTest(line=line):
                self.assertIn(flat(line), manual)
                self.assertIn(flat(line), readme)


class Run(unittest.TestCase):
    NAMES = ("a.jpg", "with space.jpg", "new\nline.jpg", "sub/b.jpg", "sub/deeper/c.jpg")

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        sample = os.path.join(SAMPLES, "cameras", "Canon_40D.jpg")
        for name in self.NAMES:
            path = os.path.join(self.dir, "photos", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copy(sample, path)
        shutil.copy(sample, os.path.join(self.dir, "in.jpg"))
        os.mkdir(os.path.join(self.dir, "incoming"))
        self.env = dict(os.environ, PATH=os.path.dirname(CORVALEN) + os.pathsep + os.environ["PATH"],
                        XDG_CONFIG_HOME=os.path.join(self.dir, "config"))

    def tearDown(self):
        self.tmp.cleanup()

    def need(self, *what):
        for option in what:
            if option not in options():
                self.skipTest("this build has no %s" % option)

    def need_parallel(self):
        if not shutil.which("parallel"):
            self.skipTest("GNU parallel is not installed")

    def sh(self, line, **env):
        r = subprocess.run(["sh", "-c", line], cwd=self.dir, capture_output=True,
                           env=dict(self.env, **env), timeout=240)
        self.assertEqual(r.returncode, 0, r.stderr.decode(errors="replace"))
        return r

    def stamped(self):
        root = os.path.join(self.dir, "stamped", "Stamped")
        found = []
        for folder, _, files in os.walk(root):
            found += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return sorted(found)

    def assertEachOnce(self):
        self.assertEqual(self.stamped(), sorted(self.NAMES))

    def test_find_print0(self):
        self.need("--files-from", "--base")
        self.sh(FIND)
        self.assertEachOnce()

    def test_parallel_shards_here_and_over_hosts(self):
        self.need("--shard")
        self.need_parallel()
        for line in (PARALLEL, local(SSHLOGIN)):
            with self.subTest(line=line):
                shutil.rmtree(os.path.join(self.dir, "stamped"), ignore_errors=True)
                self.sh(line)
                self.assertEachOnce()

    def test_array_jobs(self):
        self.need("--shard")
        cases = ((SLURM, lambda k: dict(SLURM_ARRAY_TASK_ID=str(k), SLURM_ARRAY_TASK_COUNT="4")),
                 (KUBERNETES, lambda k: dict(JOB_COMPLETION_INDEX=str(k))))
        for line, env in cases:
            with self.subTest(line=line):
                shutil.rmtree(os.path.join(self.dir, "stamped"), ignore_errors=True)
                for k in range(4):
                    self.sh(local(line), **env(k))
                self.assertEachOnce()

    def test_one_photo(self):
        self.need("--output")
        self.sh(ONE_PHOTO)
        out = read(os.path.join(self.dir, "out.jpg"))
        self.assertTrue(out.startswith(b"\xff\xd8") and out.endswith(b"\xff\xd9"))
        self.assertNotEqual(out, read(os.path.join(self.dir, "in.jpg")))

    def test_watch(self):
        p = subprocess.Popen(["sh", "-c", "exec " + WATCH], cwd=self.dir, env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            shutil.copy(os.path.join(self.dir, "in.jpg"), os.path.join(self.dir, "incoming", "x.jpg"))
            output = os.path.join(self.dir, "stamped", "Stamped", "x.jpg")
            deadline = time.monotonic() + 120
            while not os.path.exists(output) and time.monotonic() < deadline and p.poll() is None:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(output))
        finally:
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
            p.communicate(timeout=120)
        self.assertEqual(p.returncode, 130)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

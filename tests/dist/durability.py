#!/usr/bin/env python3
"""A power loss, simulated: records the system calls of a small run and checks
the order a power cut could break. Every output's data is synced before it
gets its name, and every name's folder is synced before the program writes
another line to the terminal or the log (and before it exits).

    durability.py CORVALEN SAMPLES_DIR

Exit 77 (skipped) where strace is missing or cannot trace here."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

CALLS = ("open,openat,close,fsync,fdatasync,write,writev,linkat,link,"
         "renameat,renameat2,rename,unlinkat,unlink,mkdirat,mkdir")


def skip(why):
    print("durability: skipped: " + why)
    sys.exit(SKIP)


def fail(why):
    print("durability: FAILED: " + why)
    sys.exit(1)


# Calls that count where they ended, not where they started.
ENDS_WHERE_DONE = r"(f(data)?sync|open|openat)\("


def joined_lines(path):
    """The trace's calls, each as one line: a call another thread interrupted
    ("<unfinished ...>", then "<... resumed>") is put back together where it
    started, except a sync or an open, which count where they ended (the
    descriptor an open answers exists only from then: until then another
    thread may still be using and closing that number)."""
    pending = {}
    out = []
    with open(path, errors="replace") as f:
        for raw in f:
            raw = raw.rstrip("\n")
            m = re.match(r"(\d+)\s+(.*)", raw)
            if not m:
                continue
            pid, text = m.group(1), m.group(2)
            if text.endswith("<unfinished ...>"):
                head = text[: -len("<unfinished ...>")]
                slot = [head]
                pending[pid] = slot
                if not re.match(ENDS_WHERE_DONE, head):
                    out.append(slot)
                continue
            r = re.match(r"<\.\.\. (\w+) resumed>(.*)", text)
            if r and pid in pending:
                slot = pending.pop(pid)
                slot[0] = slot[0] + r.group(2)
                if re.match(ENDS_WHERE_DONE, slot[0]):
                    out.append(slot)
                continue
            out.append([text])
    return [s[0] for s in out]


def fd_path(arg):
    """'9</tmp/x/Stamped>' -> (9, '/tmp/x/Stamped')."""
    m = re.match(r"(-?\d+|AT_FDCWD)(?:<(.*)>)?(?:\(deleted\))?$", arg.strip())
    if not m:
        return None, None
    fd = m.group(1)
    return fd, m.group(2)


def split_args(call):
    m = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)(?:<(.*?)>)?", call)
    if not m:
        return None
    name, args, ret, retpath = m.groups()
    parts, depth, cur, quoted, esc = [], 0, "", False, False
    for ch in args:
        if quoted:
            cur += ch
            if esc:
                esc = False
            elif ch == "\\":
                esc = True
            elif ch == '"':
                quoted = False
            continue
        if ch == '"':
            quoted = True
        elif ch in "<[{":
            depth += 1
        elif ch in ">]}":
            depth -= 1
        elif ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
            continue
        cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return name, parts, int(ret), retpath


def unquote(s):
    s = s.strip()
    if s.startswith('"'):
        s = s[1:]
        if s.endswith('"'):
            s = s[:-1]
    return s.encode().decode("unicode_escape")


def check(trace, dest):
    synced_fd = {}       # fd -> synced since opened
    synced_names = set()  # full paths of named files whose data was synced
    unsynced = {}        # folder -> names made there since its last sync
    names = lines = folder_syncs = 0

    def name_made(folder, leaf, data_synced, what):
        nonlocal names
        full = os.path.join(folder or "", leaf)
        if not full.startswith(dest):
            return
        folder, leaf = os.path.split(full)
        if not data_synced:
            fail(f"{full} was named ({what}) before its data was synced")
        names += 1
        synced_names.add(full)
        unsynced.setdefault(folder, set()).add(leaf)

    for call in trace:
        parsed = split_args(call)
        if not parsed:
            continue
        name, args, ret, retpath = parsed
        if ret < 0:
            continue
        if name in ("open", "openat"):
            synced_fd[str(ret)] = False
        elif name == "close":
            synced_fd.pop(fd_path(args[0])[0], None)
        elif name in ("fsync", "fdatasync"):
            fd, path = fd_path(args[0])
            synced_fd[fd] = True
            if path:
                clean = path.replace(" (deleted)", "")
                if os.path.isdir(clean) or clean in unsynced:
                    if unsynced.pop(clean, None) is not None or clean.startswith(dest):
                        folder_syncs += 1
                else:
                    synced_names.add(clean)
        elif name == "linkat":
            src_fd, src_dir = fd_path(args[0])
            src = unquote(args[1])
            _, dst_dir = fd_path(args[2])
            leaf = unquote(args[3])
            m = re.match(r"/proc/self/fd/(\d+)$", src)
            if m:
                ok = synced_fd.get(m.group(1), False)
            elif src == "" and "AT_EMPTY_PATH" in args[4]:
                ok = synced_fd.get(src_fd, False)
            else:
                ok = os.path.join(src_dir or "", src) in synced_names
            name_made(dst_dir, leaf, ok, "linkat")
        elif name in ("renameat", "renameat2"):
            _, src_dir = fd_path(args[0])
            _, dst_dir = fd_path(args[2])
            src = os.path.join(src_dir or "", unquote(args[1]))
            name_made(dst_dir, unquote(args[3]), src in synced_names, name)
        elif name in ("write", "writev"):
            fd, path = fd_path(args[0])
            if fd in ("1", "2") or (path and path.startswith(dest)):
                if fd == "1":
                    lines += 1
                waiting = {f: n for f, n in unsynced.items() if n}
                if waiting and fd == "1":
                    folder, leaves = next(iter(waiting.items()))
                    fail(f"a line was written before {folder} was synced after naming {sorted(leaves)}")
    left = {f: n for f, n in unsynced.items() if n}
    if left:
        fail(f"the run ended with names never synced in their folders: {left}")
    return names, lines, folder_syncs


def main():
    corvalen, samples = sys.argv[1], sys.argv[2]
    strace = shutil.which("strace")
    if not strace:
        skip("strace is not installed (scripts/install-deps --test)")
    work = tempfile.mkdtemp(prefix="corvalen-durability-")
    try:
        probe = subprocess.run([strace, "-f", "-o", os.devnull, "true"], capture_output=True)
        if probe.returncode != 0:
            skip("strace cannot trace here: " + probe.stderr.decode(errors="replace").strip())
        src = os.path.join(work, "src") + "/"
        dst = os.path.join(work, "dst") + "/"
        os.makedirs(src + "sub")
        os.makedirs(dst + "Stamped")
        photos = ["cameras/Canon_40D.jpg", "gps/DSCN0010.jpg", "cameras/Canon_PowerShot_S40.jpg"]
        for i, p in enumerate(photos):
            shutil.copy(os.path.join(samples, p), src + f"p{i}.jpg")
            shutil.copy(os.path.join(samples, p), src + f"sub/q{i}.jpg")
        with open(src + "junk.jpg", "wb") as f:  # copied to Unstamped
            f.write(b"not a photo")
        with open(dst + "Stamped/p0.jpg", "wb") as f:  # the name is taken: p0 (2).jpg
            f.write(b"an earlier output")
        out = os.path.join(work, "out.txt")
        trace = os.path.join(work, "trace.txt")
        log = dst + "run-log.txt"
        with open(out, "wb") as stdout:
            run = subprocess.run(
                [strace, "-f", "-y", "-qq", "-s", "256", "-e", "trace=" + CALLS, "-o", trace, corvalen, "stamp",
                 src, dst, "--recursive", "--verbose", "-j", "3", "--text", "Corvalen", "--log-file", log],
                stdout=stdout, stderr=subprocess.PIPE,
                # A store of its own, with a new store's settings (unstamped photos copied).
                env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), QT_QPA_PLATFORM="offscreen"))
        if run.returncode not in (0, 1):
            fail(f"the run ended with {run.returncode}: {run.stderr.decode(errors='replace')}")
        text = open(out, errors="replace").read()
        if text.count("successfully stamped") != 2 * len(photos):
            fail("not every photo was stamped:\n" + text)
        names, lines, syncs = check(joined_lines(trace), dst)
        # Stamped files, the copy, the log file: each named once.
        expected = 2 * len(photos) + 2
        if names < expected:
            fail(f"only {names} names were seen being made in the destination (expected {expected} at least)")
        if syncs < names:
            fail(f"{syncs} folder syncs for {names} names")
        print(f"durability: {names} names, each after its data's sync; {syncs} folder syncs, "
              f"each before the next of {lines} lines")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

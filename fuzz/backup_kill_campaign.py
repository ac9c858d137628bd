#!/usr/bin/env python3
"""kill -9 during backup --force and restore: see backup_kill_campaign.sh."""

import hashlib
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from card_check import check, finished

CARD_SIZE = "3M"
OBJECTS = 200  # the same names on both cards, other sizes and bytes


def digest(data):
    return hashlib.sha256(data + bytes(-len(data) % 512)).hexdigest()


def contents(card):
    """name -> (main, sub, digest of the data) of every object of a card image."""
    card = finished(card)
    count = struct.unpack_from("<I", card, 16)[0]
    objects = {}
    for k in range(count):
        raw = card[512 + 64 * k:512 + 64 * (k + 1)]
        main, sub, _, address, size = struct.unpack_from("<BBHII", raw, 0)
        name = raw[16:64].split(b"\0", 1)[0].decode("latin-1")
        objects[name] = (main, sub, digest(card[address:address + size]))
    return objects


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Campaign:
    def __init__(self, zelto, trials, seed, work):
        self.zelto, self.trials, self.work = zelto, trials, work
        self.rng = random.Random(seed)
        self.env = dict(os.environ, ZELTO_SETTINGS_FILE=os.path.join(work, "settings.ini"), LC_ALL="C")
        with open(self.env["ZELTO_SETTINGS_FILE"], "w") as f:
            f.write("[General]\nRestorePreFormat=0\nImportOverwriteExisting=0\n")
        self.estimate = {}
        self.counts = {}

    def path(self, name):
        return os.path.join(self.work, name)

    def run(self, args, kill_after=None):
        """zelto in the work folder; killed with SIGKILL kill_after seconds after its start.
        The exit status, or None when it was killed."""
        process = subprocess.Popen([self.zelto] + args, cwd=self.work, env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        while process.poll() is None:
            if kill_after is not None and time.monotonic() - started >= kill_after:
                process.send_signal(signal.SIGKILL)
                process.wait()
                return None
            time.sleep(0.0002)
        return process.returncode

    def timed(self, kind, args):
        started = time.monotonic()
        code = self.run(args)
        self.estimate[kind] = time.monotonic() - started
        return code

    def card(self, name, seed):
        image = self.path(name)
        assert self.run(["mkimage", image, CARD_SIZE]) == 0
        rng = random.Random(seed)
        folder = tempfile.mkdtemp(dir=self.work)
        for k in range(OBJECTS):
            with open(os.path.join(folder, "T%04d" % k), "wb") as f:
                f.write(b"\xff" + rng.randbytes(rng.randint(1, 6000)))
        assert self.run(["-d", image, "add", folder]) == 0, "the objects could not be added"
        shutil.rmtree(folder)
        return read(image)

    def setup(self):
        self.old = self.card("old.img", 1)
        self.new = self.card("new.img", 2)
        self.target = self.card("target.img", 3)
        self.old_contents, self.new_contents = contents(self.old), contents(self.new)
        assert self.old_contents.keys() == self.new_contents.keys() and self.old_contents != self.new_contents
        for name, card in (("old", "old.img"), ("new", "new.img")):
            assert self.run(["-d", card, "backup", name + ".txt"]) == 0
        self.versions = {}
        for c in (self.old_contents, self.new_contents, contents(self.target)):
            for name, (_, _, d) in c.items():
                self.versions.setdefault(name, []).append(d)
        # Whole runs, timed: the kills land anywhere in them.
        self.put_backup("old")
        assert self.timed("backup", ["-d", "new.img", "backup", "--force", "b.txt"]) == 0
        self.restore_target()
        assert self.timed("restore", ["-d", "target.img", "restore", "--format", "b.txt"]) == 0
        assert contents(read(self.path("target.img"))) == self.new_contents

    def put_backup(self, which):
        for leftover in os.listdir(self.work):
            if leftover == "b" or leftover.startswith("b~") or leftover.startswith("b.txt"):
                target = self.path(leftover)
                shutil.rmtree(target) if os.path.isdir(target) else os.remove(target)
        shutil.copyfile(self.path(which + ".txt"), self.path("b.txt"))
        shutil.copytree(self.path(which), self.path("b"))

    def restore_target(self):
        with open(self.path("target.img"), "wb") as f:
            f.write(self.target)

    def count(self, what):
        self.counts[what] = self.counts.get(what, 0) + 1

    def fail(self, text):
        self.count("failures")
        kept = self.path("failure-%d" % self.counts["failures"])
        os.mkdir(kept)
        for name in ("b.txt", "b", "target.img"):
            if os.path.isdir(self.path(name)):
                shutil.copytree(self.path(name), os.path.join(kept, name))
            elif os.path.exists(self.path(name)):
                shutil.copyfile(self.path(name), os.path.join(kept, name))
        print("FAILURE: %s (kept in %s)" % (text, kept))

    def backup_trial(self):
        self.put_backup("old")
        code = self.run(["-d", "new.img", "backup", "--force", "b.txt"],
                        self.rng.uniform(0, 1.1 * self.estimate["backup"]))
        self.count("backup killed" if code is None else "backup ran to its end")
        if read(self.path("new.img")) != self.new:
            return self.fail("the backup changed the card it read")
        # What is on disk now is restored onto a card that holds other objects.
        self.restore_target()
        code = self.run(["-d", "target.img", "restore", "--format", "b.txt"])
        after = read(self.path("target.img"))
        if code == 0:
            got = contents(after)
            if got == self.old_contents:
                return self.count("pair restored as the old backup")
            if got == self.new_contents:
                return self.count("pair restored as the new backup")
            return self.fail("the restore said done, but the card is neither backup")
        if after != self.target:
            return self.fail("a refused restore changed the card")
        self.count("pair refused, card unchanged")

    def restore_trial(self):
        self.put_backup(self.rng.choice(["old", "new"]))
        expected = self.old_contents if os.path.getsize(self.path("b.txt")) == os.path.getsize(
            self.path("old.txt")) and read(self.path("b.txt")) == read(self.path("old.txt")) else self.new_contents
        self.restore_target()
        code = self.run(["-d", "target.img", "restore", "--format", "b.txt"],
                        self.rng.uniform(0, 1.1 * self.estimate["restore"]))
        after = read(self.path("target.img"))
        problems = check(after, self.versions)
        if problems:
            return self.fail("the restored card is not sound: " + "; ".join(problems[:3]))
        got = contents(after)
        if after == self.target:
            return self.count("restore: card as it was")
        if got == expected:
            return self.count("restore: whole backup on the card")
        if code == 0:
            return self.fail("the restore said done, but the card is not the backup")
        if all(expected.get(n) == v for n, v in got.items()):
            return self.count("restore killed: formatted, part of the backup on the card, each object whole")
        return self.fail("the card holds objects that are not the backup's")

    def go(self):
        self.setup()
        for k in range(self.trials):
            (self.backup_trial if k % 2 == 0 else self.restore_trial)()
        print("trials %d (%d backup --force, %d restore --format); timed whole: backup %.2f s, restore %.2f s" % (
            self.trials, (self.trials + 1) // 2, self.trials // 2, self.estimate["backup"], self.estimate["restore"]))
        for what in sorted(self.counts):
            print("  %s: %d" % (what, self.counts[what]))
        return 1 if self.counts.get("failures") else 0


def main():
    zelto, trials, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="zelto-backup-kill-")
    try:
        status = Campaign(os.path.abspath(zelto), trials, seed, work).go()
    finally:
        if os.environ.get("KEEP") or any(n.startswith("failure-") for n in os.listdir(work)):
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work)
    return status


if __name__ == "__main__":
    sys.exit(main())

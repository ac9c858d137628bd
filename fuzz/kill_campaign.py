#!/usr/bin/env python3
"""kill -9 during card changes: see kill_campaign.sh."""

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

from card_check import check

CARD_SIZE = "3M"
TINY_OBJECTS = 300  # 512 + 64 * 300 bytes of catalogue: more than the 16 KiB cache window
SAFETY = 8192

# What else happens to the card besides the kill (kill_campaign.sh names them).
CONDITIONS = ("plain", "forgetful-sync", "second-writer", "full-card")


def digest(data):
    padded = data + bytes(-len(data) % 512)
    return hashlib.sha256(padded).hexdigest()


def dfs_side(title, sectors, last_used, rng):
    """A DFS side of `sectors` sectors whose one file ends in sector `last_used`."""
    side = bytearray(rng.randbytes(sectors * 256))
    side[0:1024] = bytes(1024)
    side[0:len(title)] = title.encode()
    side[8:16] = b"DATA   $"
    length = (last_used - 1) * 256
    side[261] = 8
    side[262] = (sectors >> 8) & 3
    side[263] = sectors & 0xFF
    side[268:272] = bytes([length & 0xFF, (length >> 8) & 0xFF, ((length >> 16) & 3) << 4, 2])
    return bytes(side)


def with_sectors(side, sectors):
    side = bytearray(side)
    side[262] = (side[262] & 0xFC) | ((sectors >> 8) & 3)
    side[263] = sectors & 0xFF
    return bytes(side)


class Campaign:
    def __init__(self, zelto, trials, seed, work, condition="plain"):
        self.zelto = zelto
        self.condition = condition
        self.shim = None
        self.trials = trials
        self.rng = random.Random(seed)
        self.work = work
        self.image = os.path.join(work, "card.img")
        self.env = dict(os.environ, ZELTO_SETTINGS_FILE=os.path.join(work, "settings.ini"), LC_ALL="C")
        with open(self.env["ZELTO_SETTINGS_FILE"], "w") as f:
            f.write("[General]\nCacheSize=16384\nReuseDeletedSpace=1\nUseDeletedObjects=1\nRewriteObjectHeader=0\n")
        self.versions = {}  # name -> digests of every version written under it
        self.next_name = 0
        self.estimate = {}  # command kind -> seconds a whole run takes
        self.counts = dict(trials=0, landed=0, data_only=0, catalogue_changed=0, failures=0, refused=0,
                           sync_failed=0, second_writes=0)
        if condition == "forgetful-sync":
            source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sync_fault_shim.c")
            self.shim = os.path.join(work, "sync_fault_shim.so")
            subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", self.shim, source, "-ldl"], check=True)

    def run(self, args, kill=None, env=None):
        """Runs zelto, killing it with SIGKILL when kill says: ("time", s) s seconds after
        the start, ("write", s) s seconds after its first write to the image. Returns the
        exit status (None when killed) and how long the writing went on (None when it
        did not write)."""
        unchanged = self.mtime()
        process = subprocess.Popen([self.zelto, "-d", self.image] + args, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        first_write = None
        deadline = started + kill[1] if kill and kill[0] == "time" else None
        while process.poll() is None:
            now = time.monotonic()
            if first_write is None and self.mtime() != unchanged:
                first_write = now
                if kill and kill[0] == "write":
                    deadline = now + kill[1]
            if deadline is not None and now >= deadline:
                process.send_signal(signal.SIGKILL)
                process.wait()
                return None, None
            time.sleep(0.0002)
        return process.returncode, None if first_write is None else time.monotonic() - first_write

    def mtime(self):
        return os.stat(self.image).st_mtime_ns if os.path.exists(self.image) else None

    def listing(self):
        out = subprocess.run([self.zelto, "-d", self.image, "ls"], env=self.env, capture_output=True, check=True)
        objects = []
        for line in out.stdout.decode("latin-1").splitlines():
            main, sub, _, _, name = line.split(None, 4)
            objects.append((int(main), int(sub), name))
        return objects

    def new_name(self, prefix):
        self.next_name += 1
        return "%s%04d" % (prefix, self.next_name)

    def folder(self, files):
        path = tempfile.mkdtemp(dir=self.work)
        for name, data in files.items():
            with open(os.path.join(path, name), "wb") as f:
                f.write(data)
        return path

    def add_disc(self, files):
        title = self.new_name("D")
        sectors = self.rng.randint(20, 300)
        last_used = self.rng.randint(3, sectors - 1)
        side = dfs_side(title, sectors, last_used, self.rng)
        # The add stores it squashed; expand pads that to a full side, squash cuts it back.
        squashed = with_sectors(side[:(last_used + 1) * 256], last_used + 1)
        expanded = with_sectors(squashed + bytes(204800 - len(squashed)), 800)
        self.versions[title] = {digest(squashed), digest(expanded)}
        files[title.lower() + ".ssd"] = side

    def add_tool(self, files, name, size):
        # 0xFF first: never taken for a DFS side, a UEF file or gzip data.
        data = b"\xff" + self.rng.randbytes(size - 1)
        self.versions.setdefault(name, set()).add(digest(data))
        files[name] = data

    def populate(self):
        code, _ = self.run(["mkimage", self.image, CARD_SIZE])
        assert code == 0, "mkimage failed"
        files = {}
        for _ in range(TINY_OBJECTS):
            self.add_tool(files, self.new_name("t"), self.rng.randint(1, 900))
        for _ in range(6):
            self.add_disc(files)
        code, _ = self.run(["add", self.folder(files)])
        assert code == 0, "the first objects could not be added"
        if self.condition == "full-card":
            self.fill_the_gap()

    def fill_the_gap(self):
        """Another program's object over all the space between the catalogue (with
        its own entry) and the lowest object: no journal fits on the card."""
        with open(self.image, "r+b") as f:
            card = bytearray(f.read())
            count, free = struct.unpack_from("<II", card, 16)
            header_at = -(-(512 + 64 * (count + 1)) // 512) * 512
            entry = struct.pack("<BBHII4s", 3, 9, 0, header_at + 512, free - header_at - 512, bytes(4))
            entry += b"zzfill".ljust(48, b"\0")
            card[512 + 64 * count:512 + 64 * (count + 1)] = entry
            card[header_at:header_at + 512] = (b"ZeltoEnt" + bytes(8) + entry).ljust(512, b"\0")
            struct.pack_into("<II", card, 16, count + 1, header_at)
            self.versions["zzfill"] = {digest(bytes(card[header_at + 512:free]))}
            f.seek(0)
            f.write(card)

    def second_writer(self):
        """Another program, which knows nothing of the journal's mark, adds a tool
        and leaves the safety zone alone."""
        with open(self.image, "rb") as f:
            card = f.read()
        at = len(card) // 512 * 512 - SAFETY
        mark = card[at:at + 512]
        with open(self.image, "r+b") as f:
            f.seek(at)
            f.write(bytes(512))
        files = {}
        self.add_tool(files, self.new_name("w"), self.rng.randint(1000, 30000))
        self.run(["add", self.folder(files)])
        with open(self.image, "r+b") as f:
            f.seek(at)
            f.write(mark)
        self.counts["second_writes"] += 1

    def change(self, objects):
        """A random command line for a change, and its kind."""
        live = [o for o in objects if o[0] != 0]
        tools = [o[2] for o in live if o[0] == 2]
        discs = [o[2] for o in live if o[0] == 3 and o[1] == 1]
        roll = self.rng.random()
        if roll < 0.35 or not live:
            files = {}
            for name in self.rng.sample(tools, min(len(tools), self.rng.randint(1, 8))):
                self.add_tool(files, name, self.rng.choice([self.rng.randint(1, 2000), self.rng.randint(2000, 60000)]))
            for _ in range(self.rng.randint(0, 2)):
                if self.rng.random() < 0.3:
                    self.add_disc(files)
                else:
                    self.add_tool(files, self.new_name("n"), self.rng.randint(1, 120000))
            return "add", ["add", "--overwrite", self.folder(files)]
        if roll < 0.55 and discs:
            kind = self.rng.choice(["squash", "expand"])
            return kind, [kind] + self.rng.sample(discs, min(len(discs), self.rng.randint(1, 4)))
        if roll < 0.75:
            names = [o[2] for o in self.rng.sample(live, min(len(live), self.rng.randint(1, 6)))]
            permanent = self.rng.random() < 0.5
            return "rm", ["rm"] + (["--permanent"] if permanent else []) + names
        if roll < 0.85:
            return "purge", ["purge"]
        old = self.rng.choice(live)[2]
        new = self.new_name("m")
        self.versions[new] = set(self.versions.get(old, set()))
        return "mv", ["mv", old, new]

    def trial(self):
        objects = self.listing()
        kind, args = self.change(objects)
        with open(self.image, "rb") as f:
            before = f.read()
        # A run of each kind is timed whole first. Most kills then land while the card is
        # being written (after the first write to the image), the others at any time.
        estimate = self.estimate.get(kind)
        if estimate is None:
            kill = None
        elif self.rng.random() < 0.8:
            kill = ("write", self.rng.uniform(0, 1.2 * estimate))
        else:
            kill = ("time", self.rng.uniform(0, 0.3))
        env = None
        if self.shim:
            env = dict(self.env, LD_PRELOAD=self.shim, ZELTO_SHIM_IMAGE=self.image,
                       ZELTO_SHIM_FAIL_SYNC=str(self.rng.randint(1, 6)))
            if self.rng.random() < 0.5:
                kill = None
        code, writing = self.run(args, kill, env)
        if code is None and self.condition == "second-writer":
            self.second_writer()
        with open(self.image, "rb") as f:
            after = f.read()
        self.counts["trials"] += 1
        if self.shim and code is not None and code != 0:
            self.counts["sync_failed"] += 1
        if code is None:
            self.counts["landed"] += 1
            if after != before:
                end = 512 + 64 * max(int.from_bytes(before[16:20], "little"), int.from_bytes(after[16:20], "little"))
                self.counts["catalogue_changed" if after[:end] != before[:end] else "data_only"] += 1
        else:
            if writing is not None:
                self.estimate[kind] = writing if kind not in self.estimate else 0.7 * self.estimate[kind] + 0.3 * writing
            if code != 0:
                self.counts["refused"] += 1
        problems = check(after, self.versions)
        if problems:
            self.counts["failures"] += 1
            saved = os.path.join(self.work, "failure-%d.img" % self.counts["trials"])
            shutil.copyfile(self.image, saved)
            with open(saved[:-4] + "-before.img", "wb") as f:
                f.write(before)
            print("FAILURE after '%s' (%s): image kept in %s (and the card before it in -before.img)" % (
                " ".join(args[:6]), "killed" if code is None else "exit %d" % code, saved))
            for line in problems[:10]:
                print("  " + line)
            with open(self.image, "wb") as f:  # go on from the card as it was
                f.write(before)

    def go(self):
        self.populate()
        for _ in range(self.trials):
            self.trial()
        c = self.counts
        print("%s: trials %d, killed while running %d (card changed: %d with its catalogue, %d data only), "
              "finished with a refusal %d (after a failed sync %d), second writers %d, failures %d" % (
                  self.condition, c["trials"], c["landed"], c["catalogue_changed"], c["data_only"], c["refused"],
                  c["sync_failed"], c["second_writes"], c["failures"]))
        return 1 if c["failures"] else 0


def main():
    zelto, trials, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    condition = sys.argv[4] if len(sys.argv) > 4 else "plain"
    if condition not in CONDITIONS:
        print("unknown condition %s (one of: %s)" % (condition, ", ".join(CONDITIONS)), file=sys.stderr)
        return 2
    work = tempfile.mkdtemp(prefix="zelto-kill-")
    try:
        status = Campaign(os.path.abspath(zelto), trials, seed, work, condition).go()
    finally:
        if os.environ.get("KEEP") or any(n.startswith("failure-") for n in os.listdir(work)):
            print("work folder kept: " + work)
        else:
            shutil.rmtree(work)
    return status


if __name__ == "__main__":
    sys.exit(main())

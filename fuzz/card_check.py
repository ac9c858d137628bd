#!/usr/bin/env python3
"""Checks a Zelto card image on its own, without the store's code.

card_check.py IMAGE [VERSIONS.json]

The card must carry its signature and a catalogue that fits; no two objects may
overlap (header block to data end, deleted objects included); the catalogue must
end at or below the lowest header block and be in order; the free pointer must be
the lowest header block (or the top of the usable area); every header block must
be intact. A catalogue write that a journal mark says was under way is finished
first, as the store does on load. With VERSIONS (name -> list of SHA-256 hex digests of the bytes an
object of that name may hold, whole 512-byte sectors), every listed object must
be known and hold one of its versions. Prints one line per problem; exit status 1
when there is any.
"""

import hashlib
import json
import struct
import sys

HEADER = 512
ENTRY = 64
BLOCK = 512
SAFETY = 8192
MAX_USABLE = 4294967295
MAX_ENTRIES = 65535
# Bytes 8 to 15 of a header block: zero, or the store's mark of a deleted or removed object.
MARKS = (bytes(8), b"Deleted\0", b"Removed\0")


def order_key(main, sub, name):
    key = b"%2d%2d" % (main, sub) + name
    return bytes(c - 32 if 97 <= c <= 122 else c for c in key)


def fnv(data):
    h = 14695981039346656037
    for b in data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def finished(card, sector=512):
    """The card with an interrupted catalogue write finished: the mark (first
    sector of the safety zone) names a journal of the mark sector's earlier bytes,
    a checksum per sector of the region as it was, and the region's new bytes, and
    holds a checksum of the catalogue area (from address 0) outside the region."""
    usable = min(len(card), MAX_USABLE) // 512 * 512
    at = usable - SAFETY
    mark = card[at:at + sector]
    if len(mark) < 64 or mark[:8] != b"ZeltoJnl" or struct.unpack_from("<Q", mark, 56)[0] != fnv(mark[:56]):
        return card
    version, j_at, j_len, r_at, r_len, sec, j_sum, a_len, _, a_sum = struct.unpack_from("<IIIIIIQIIQ", mark, 8)
    journal = card[j_at:j_at + j_len]
    if version != 2 or sec != sector or len(journal) != j_len or fnv(journal) != j_sum:
        return card
    if r_at + r_len > a_len or a_len > j_at or fnv(card[:r_at] + card[r_at + r_len:a_len]) != a_sum:
        return card  # the catalogue changed since, outside the region: the mark is stale
    sums = sector + -(-(r_len // sector * 8) // sector) * sector
    new = journal[sums:]
    if len(new) != r_len:
        return card
    for k in range(r_len // sector):
        now = card[r_at + k * sector:r_at + (k + 1) * sector]
        old_sum = struct.unpack_from("<Q", journal, sector + 8 * k)[0]
        if fnv(now) != old_sum and now != new[k * sector:(k + 1) * sector]:
            return card  # the catalogue changed since: the mark is stale
    card = bytearray(card)
    card[r_at:r_at + r_len] = new
    card[at:at + sector] = journal[:sector]
    return bytes(card)


def check(card, versions=None):
    problems = []
    card = finished(card)
    usable = min(len(card), MAX_USABLE) // 512 * 512
    top = usable - SAFETY
    if len(card) < HEADER or card[:8].upper() != b"ZELTOCAT":
        return ["no ZeltoCat signature"]
    count, free = struct.unpack_from("<II", card, 16)
    end = HEADER + ENTRY * count
    if count > MAX_ENTRIES or end > top:
        return ["the header announces %d entries, more than the card holds" % count]

    entries = []
    for k in range(count):
        raw = card[HEADER + ENTRY * k:HEADER + ENTRY * (k + 1)]
        main, sub, _, address, size = struct.unpack_from("<BBHII", raw, 0)
        name = raw[16:64].split(b"\0", 1)[0]
        entries.append((k, main, sub, address, size, name, raw))

    def label(e):
        return 'entry %d ("%s")' % (e[0], e[5].decode("latin-1"))

    lowest = top
    previous = None
    for e in entries:
        _, main, sub, address, size, name, _ = e
        start, stop = address - BLOCK, address + size
        lowest = min(lowest, start)
        if start < end:
            problems.append("%s starts at %d, below the catalogue end %d" % (label(e), start, end))
        if stop > top:
            problems.append("%s ends at %d, beyond %d" % (label(e), stop, top))
        key = order_key(main, sub, name)
        if previous is not None and key < previous[0]:
            problems.append("%s is out of order after %s" % (label(e), label(previous[1])))
        previous = (key, e)
    if entries and end > lowest:
        problems.append("the catalogue ends at %d, above the lowest header block at %d" % (end, lowest))
    if free != max(lowest, 0):
        problems.append("the free pointer is %d, not %d" % (free, max(lowest, 0)))

    reach, reacher = -1, None
    for e in sorted(entries, key=lambda e: e[3]):
        if e[3] - BLOCK < reach:
            problems.append("%s overlaps %s" % (label(e), label(reacher)))
        if e[3] + e[4] > reach:
            reach, reacher = e[3] + e[4], e

    seen = set()
    for e in entries:
        _, _, _, address, size, name, _ = e
        if address < BLOCK or address + size > len(card):
            continue
        block = card[address - BLOCK:address]
        copy_address, copy_size = struct.unpack_from("<II", block, 20)
        if (block[:8] != b"ZeltoEnt" or block[8:16] not in MARKS or copy_address != address or copy_size != size
                or any(block[80:])):
            problems.append("%s has a damaged header block" % label(e))
        if versions is None:
            continue
        text = name.decode("latin-1")
        if text in seen:
            problems.append("%s is listed twice" % label(e))
        seen.add(text)
        if text not in versions:
            problems.append("%s was never written" % label(e))
        elif hashlib.sha256(card[address:address + size]).hexdigest() not in versions[text]:
            problems.append("%s holds none of the versions written for it" % label(e))
    return problems


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        card = f.read()
    versions = None
    if len(sys.argv) == 3:
        with open(sys.argv[2]) as f:
            versions = {name: set(digests) for name, digests in json.load(f).items()}
    problems = check(card, versions)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

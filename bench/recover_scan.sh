#!/bin/sh
# bench/recover_scan.sh [ZELTO [PREVIOUS_ZELTO]]
#
# Builds a sparse card image of CARD_MIB MiB (default 4096) that was formatted over
# OBJECTS objects (default 65535): each object's header block is written, its data
# left as holes. Then times, side by side in each of ROUNDS rounds (default 3):
#   zelto recover     (the scan and the listing, output to /dev/null)
#   dd bs=1M          reading the same image to /dev/null
# Target: the ratio of the best times <= 1.5. The image is read from the page cache
# (a sparse file's holes cost no disk reads), so this measures the scan's own cost
# against the plain read. Everything lives in one temporary folder (BENCH_DIR,
# default under TMPDIR) that is removed at the end.
# ZELTO is the zelto binary (default: build/bin/zelto, the test command's build).
#
# With PREVIOUS_ZELTO (an earlier build of zelto), a second image of the same size
# gets a catalogue of those OBJECTS objects, and opening it ("zelto info") is timed
# with both binaries, side by side in each round. Target: the new binary's best
# time <= 1.10 x the previous one's (the load's test for a lost catalogue must
# stay cheap).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zelto=${1:-$here/../build/bin/zelto}
previous=${2:-}
card_mib=${CARD_MIB:-4096}
objects=${OBJECTS:-65535}
rounds=${ROUNDS:-3}
[ -x "$zelto" ] || { echo "no zelto binary at $zelto" >&2; exit 2; }
[ -z "$previous" ] || [ -x "$previous" ] || { echo "no zelto binary at $previous" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed to lay out the image" >&2; exit 2; }

. "$here/bench_common.sh"
# side_by_side NAME_A NAME_B: times run_a, then run_b, in each of the rounds; the best
# times end in best_a and best_b.
side_by_side() {
  best_a=
  best_b=
  r=1
  while [ "$r" -le "$rounds" ]; do
    t=$(now)
    run_a
    t_a=$(since "$t")
    t=$(now)
    run_b
    t_b=$(since "$t")
    echo "round $r: $1 ${t_a}s, $2 ${t_b}s"
    best_a=$(min "$t_a" "$best_a")
    best_b=$(min "$t_b" "$best_b")
    r=$((r + 1))
  done
}

echo "building a sparse ${card_mib} MiB card image with $objects header blocks"
"$zelto" mkimage card.img "${card_mib}M" >/dev/null
python3 - "$objects" <<'PY'
import os, struct, sys
objects = int(sys.argv[1])
size = os.path.getsize("card.img")
window = min(size, 4294967295) // 512 * 512 - 8192
step = (window - 102400) // objects // 512 * 512
with open("card.img", "r+b") as f:
    top = window
    for k in range(objects):
        header = top - step
        entry = struct.pack("<BBHIII48s", 2, 0, 0, header + 512, step - 512, 0, b"obj%05d" % k)
        f.seek(header)
        f.write(b"ZeltoEnt" + bytes(8) + entry + bytes(432))
        top = header
PY
found=$("$zelto" recover | tail -n 1)
echo "zelto recover: $found"
cat card.img >/dev/null

run_a() { "$zelto" recover >/dev/null; }
run_b() { dd if=card.img of=/dev/null bs=1M 2>/dev/null; }
side_by_side "zelto recover" "dd bs=1M"
best_recover=$best_a
best_dd=$best_b
echo "best: zelto recover ${best_recover}s, dd ${best_dd}s, ratio $(ratio "$best_recover" "$best_dd") (target <= 1.5)"

[ -n "$previous" ] || exit 0

echo "building a sparse ${card_mib} MiB card image with a catalogue of $objects objects"
rm -f card.img
"$zelto" mkimage listed.img "${card_mib}M" >/dev/null
python3 - "$objects" <<'PY'
import os, struct, sys
objects = int(sys.argv[1])
size = os.path.getsize("listed.img")
window = min(size, 4294967295) // 512 * 512 - 8192
catalogue_end = (512 + 64 * objects + 511) // 512 * 512
step = (window - max(102400, catalogue_end)) // objects // 512 * 512
entries = []
with open("listed.img", "r+b") as f:
    top = window
    for k in range(objects):
        header = top - step
        entry = struct.pack("<BBHIII48s", 2, 0, 0, header + 512, step - 512, 0, b"obj%05d" % k)
        f.seek(header)
        f.write(b"ZeltoEnt" + bytes(8) + entry + bytes(432))
        entries.append(entry)
        top = header
    f.seek(16)
    f.write(struct.pack("<II", objects, top))
    f.seek(512)
    f.write(b"".join(entries))
PY
printf '[General]\nMMCDrive=%s\n' "$work/listed.img" >settings.ini
"$zelto" info >/dev/null
cat listed.img >/dev/null

run_a() { "$zelto" info >/dev/null; }
run_b() { "$previous" info >/dev/null; }
side_by_side "zelto info" "previous zelto info"
best_new=$best_a
best_old=$best_b
echo "best: zelto info ${best_new}s, previous ${best_old}s, ratio $(ratio "$best_new" "$best_old") (target <= 1.10)"

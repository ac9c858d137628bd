#!/bin/sh
# bench/find_scan.sh [ZELTO]
#
# Builds a sparse card image of CARD_MIB MiB (default 4096) whose catalogue lists
# OBJECTS objects (default 65535): DISCS of them (default 8000) are 80-track DFS disc
# images of 204,800 bytes each with FILES files (default 8) in a real catalogue, the
# rest are tools of the size that fills the card; data is left as holes. Then times,
# side by side in each of ROUNDS rounds (default 3):
#   zelto ls                 opening the card and listing its catalogue (the floor)
#   zelto find 'GAME1*'      the first search: one pass over every disc's catalogue
#   zelto find 'GAME1*' '*7' the same pass and a second search over what it read
#   dd                       reading every disc's two catalogue sectors, one dd run
#                            per disc (DD_DISCS of them, default all, scaled up)
#   dd bs=1M                 reading the whole run of disc objects, catalogues and all
# The image is read from the page cache (holes cost no disk reads), so this measures
# the search's own cost. When the benchmark FindBench is built (beside ZELTO), it then
# times a first and a second search within one program run on the same image, as the
# window searches. Everything lives in one temporary folder (BENCH_DIR, default
# under TMPDIR) that is removed at the end. ZELTO is the zelto binary (default:
# build/bin/zelto).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zelto=${1:-$here/../build/bin/zelto}
card_mib=${CARD_MIB:-4096}
objects=${OBJECTS:-65535}
discs=${DISCS:-8000}
files=${FILES:-8}
rounds=${ROUNDS:-3}
dd_discs=${DD_DISCS:-$discs}
[ -x "$zelto" ] || { echo "no zelto binary at $zelto" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed to lay out the image" >&2; exit 2; }
[ "$discs" -le "$objects" ] || { echo "DISCS must not exceed OBJECTS" >&2; exit 2; }

. "$here/bench_common.sh"

echo "building a sparse ${card_mib} MiB card image: $objects objects, $discs DFS discs of $files files"
"$zelto" mkimage card.img "${card_mib}M" >/dev/null
python3 - "$objects" "$discs" "$files" <<'PY'
import os, struct, sys
objects, discs, files = (int(a) for a in sys.argv[1:4])
disc_bytes = 204800
size = os.path.getsize("card.img")
window = min(size, 4294967295) // 512 * 512 - 8192
catalogue_end = (512 + 64 * objects + 511) // 512 * 512
room = window - max(102400, catalogue_end) - discs * (disc_bytes + 512)
others = objects - discs
step = room // others // 512 * 512 if others else 0
assert others == 0 or step >= 1024, "the card is too small for that many objects"

def catalogue(k):
    s0 = bytearray(256)
    s1 = bytearray(256)
    s0[0:8] = b"DISC%04d" % (k % 10000)
    for i in range(files):
        s0[8 + 8 * i:16 + 8 * i] = (b"GAME%d" % ((k * files + i) % 1000)).ljust(7, b" ") + b"$"
        length = 1000 + 37 * i
        sector = 2 + 8 * i
        s1[8 + 8 * i:16 + 8 * i] = struct.pack("<HHHBB", 0x1900, 0x8023, length, (sector >> 8) & 3, sector & 0xFF)
    s1[5] = files * 8
    s1[6] = (800 >> 8) & 3
    s1[7] = 800 & 0xFF
    return bytes(s0 + s1)

entries = []
addresses = []
with open("card.img", "r+b") as f:
    top = window
    for k in range(objects):
        disc = k < discs
        span = disc_bytes + 512 if disc else step
        header = top - span
        if disc:
            entry = struct.pack("<BBHIII48s", 3, 1, 0, header + 512, disc_bytes, 0, b"disc%05d" % k)
        else:
            entry = struct.pack("<BBHIII48s", 2, 0, 0, header + 512, step - 512, 0, b"tool%05d" % k)
        f.seek(header)
        f.write(b"ZeltoEnt" + bytes(8) + entry + bytes(432))
        if disc:
            f.write(catalogue(k))
            addresses.append(header + 512)
        entries.append(entry)
        top = header
    f.seek(16)
    f.write(struct.pack("<II", objects, top))
    f.seek(512)
    # The catalogue's order: by kind, then by name.
    f.write(b"".join(sorted(entries, key=lambda e: (e[0], e[1], e[16:]))))
with open("discs.txt", "w") as f:
    f.write("".join("%d\n" % (a // 512) for a in addresses))
with open("region.txt", "w") as f:
    start = min(addresses) - 512 if addresses else 0
    f.write("%d %d\n" % (start, window - start if addresses else 0))
PY
"$zelto" check || { echo "the card image does not pass zelto check" >&2; exit 1; }
cat card.img >/dev/null
"$zelto" find 'GAME1*' >found.txt
echo "zelto find 'GAME1*': $(wc -l <found.txt) files found"

read -r region_start region_bytes <region.txt
best_ls= best_first= best_second= best_dd= best_region=
r=1
while [ "$r" -le "$rounds" ]; do
  t=$(now); "$zelto" ls >/dev/null; t_ls=$(since "$t")
  t=$(now); "$zelto" find 'GAME1*' >/dev/null; t_first=$(since "$t")
  t=$(now); "$zelto" find 'GAME1*' '*7' >/dev/null; t_second=$(since "$t")
  t=$(now)
  head -n "$dd_discs" discs.txt | while read -r sector; do
    dd if=card.img of=/dev/null bs=512 skip="$sector" count=2 2>/dev/null
  done
  t_dd=$(awk -v a="$(since "$t")" -v n="$dd_discs" -v d="$discs" 'BEGIN { printf "%.3f", a * d / n }')
  t=$(now)
  dd if=card.img of=/dev/null bs=1M iflag=skip_bytes,count_bytes skip="$region_start" count="$region_bytes" 2>/dev/null
  t_region=$(since "$t")
  echo "round $r: zelto ls ${t_ls}s, find ${t_first}s, find + second search ${t_second}s," \
    "dd of the catalogues ${t_dd}s, dd bs=1M of the discs ${t_region}s"
  best_ls=$(min "$t_ls" "$best_ls")
  best_first=$(min "$t_first" "$best_first")
  best_second=$(min "$t_second" "$best_second")
  best_dd=$(min "$t_dd" "$best_dd")
  best_region=$(min "$t_region" "$best_region")
  r=$((r + 1))
done
echo "best: zelto ls ${best_ls}s; zelto find ${best_first}s (the pass: $(awk -v a="$best_first" -v b="$best_ls" 'BEGIN { printf "%.3f", a - b }')s);" \
  "second search $(awk -v a="$best_second" -v b="$best_first" 'BEGIN { printf "%.3f", a - b }')s;" \
  "dd of the $discs catalogues ${best_dd}s; dd bs=1M of the $region_bytes bytes of discs ${best_region}s"

find_bench=$(dirname "$zelto")/FindBench
[ -x "$find_bench" ] || exit 0
ZELTO_FIND_CARD="$work/card.img" "$find_bench" --benchmark_repetitions="$rounds" --benchmark_report_aggregates_only=true

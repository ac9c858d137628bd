#!/bin/sh
# bench/recover_scan.sh [ZELTO]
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
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zelto=${1:-$here/../build/bin/zelto}
card_mib=${CARD_MIB:-4096}
objects=${OBJECTS:-65535}
rounds=${ROUNDS:-3}
[ -x "$zelto" ] || { echo "no zelto binary at $zelto" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed to lay out the image" >&2; exit 2; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
export ZELTO_SETTINGS_FILE="$work/settings.ini"
printf '[General]\nMMCDrive=%s\n' "$work/card.img" >settings.ini

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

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

best_recover=
best_dd=
r=1
while [ "$r" -le "$rounds" ]; do
  t=$(now)
  "$zelto" recover >/dev/null
  t_recover=$(since "$t")
  t=$(now)
  dd if=card.img of=/dev/null bs=1M 2>/dev/null
  t_dd=$(since "$t")
  echo "round $r: zelto recover ${t_recover}s, dd bs=1M ${t_dd}s"
  best_recover=$(min "$t_recover" "$best_recover")
  best_dd=$(min "$t_dd" "$best_dd")
  r=$((r + 1))
done
echo "best: zelto recover ${best_recover}s, dd ${best_dd}s, ratio $(ratio "$best_recover" "$best_dd") (target <= 1.5)"

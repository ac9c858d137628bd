#!/usr/bin/env bash
# bench/card_open.sh [BUILD_DIR [ZELTO]]
#
# Opening a full card as a whole process: `zelto info` on a 4 GiB card image whose
# catalogue holds 65,535 objects scattered over the card (so its free-space map has
# 65,535 lines), against `dd` reading the card's 4 MiB catalogue area. ROUNDS rounds
# (default 7) run the two side by side, both from the page cache; the medians of the
# wall time and of the CPU time (user + system) are printed with zelto's ratio to dd's
# (target: at most 1.5). BUILD_DIR (default build) holds bin/zelto and
# bin/CardStoreBench, which writes the card image; ZELTO names another zelto to time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bin
rounds=${ROUNDS:-7}
zelto=${2:-$bin/zelto}
[ -x "$zelto" ] || { echo "no zelto at $zelto" >&2; exit 2; }
[ -x "$bin/CardStoreBench" ] || { echo "no CardStoreBench in $bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-open.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export ZELTO_SETTINGS_FILE=$work/settings.ini
: >"$ZELTO_SETTINGS_FILE"
"$bin/CardStoreBench" --write-card "$work/card.img"
dd if="$work/card.img" of=/dev/null bs=4M count=1 status=none

# timed NAME COMMAND...: runs the command with its output thrown away; appends
# "wall_ms cpu_ms" to NAME.times (the CPU time from this shell's children's rusage).
# (`times` runs in this shell: a subshell's own children differ.)
cpu_ms() { times >"$work/times.txt"; awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub(/s$/, "", p[2]); t += p[1] * 60 + p[2] }; printf "%.3f", t * 1000 }' "$work/times.txt"; }
timed() {
  local name=$1 c0 c1 w0 w1
  shift
  cpu_ms >"$work/c0"
  w0=$(date +%s%N)
  "$@" >/dev/null
  w1=$(date +%s%N)
  cpu_ms >"$work/c1"
  c0=$(cat "$work/c0") c1=$(cat "$work/c1")
  awk -v w="$(((w1 - w0) / 1000))" -v c0="$c0" -v c1="$c1" 'BEGIN { printf "%.3f %.3f\n", w / 1000, c1 - c0 }' >>"$work/$name.times"
}
median() {
  awk -v c="$2" '{ print $c }' "$work/$1.times" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

"$zelto" -d "$work/card.img" info >"$work/info.txt"
grep -q '^Tools *: 65,535$' "$work/info.txt" || { echo "the card did not load" >&2; exit 1; }
for ((r = 1; r <= rounds; r++)); do
  timed info "$zelto" -d "$work/card.img" info
  timed dd dd if="$work/card.img" of=/dev/null bs=4M count=1 status=none
done
wi=$(median info 1) ci=$(median info 2) wd=$(median dd 1) cd=$(median dd 2)
echo "medians of $rounds: zelto info ${wi} ms (cpu ${ci} ms), dd of the catalogue area ${wd} ms (cpu ${cd} ms)"
awk -v wi="$wi" -v wd="$wd" -v ci="$ci" -v cd="$cd" \
  'BEGIN { printf "ratio zelto info / dd: wall %.2f, cpu %.2f (target <= 1.5)\n", wi / wd, (cd > 0 ? ci / cd : 0) }'

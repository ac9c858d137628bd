#!/usr/bin/env bash
# bench/card_open.sh [BUILD_DIR [ZELTO]]
#
# Opening a full card as a whole process: `zelto info` on a 4 GiB card image whose
# catalogue holds 65,535 objects scattered over the card (so its free-space map has
# 65,535 lines), against `dd` reading the card's 4 MiB catalogue area. ROUNDS rounds
# (default 21) run the two side by side, both from the page cache; bin/ProcessTimes
# prints the medians of the wall time and of the CPU time (user + system, as the
# kernel counts them for each finished process) with zelto's ratio to dd's (target:
# at most 1.5). BUILD_DIR (default build) holds bin/zelto, bin/ProcessTimes and
# bin/CardStoreBench, which writes the card image; ZELTO names another zelto to time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build}/bin
rounds=${ROUNDS:-21}
zelto=${2:-$bin/zelto}
[ -x "$zelto" ] || { echo "no zelto at $zelto" >&2; exit 2; }
[ -x "$bin/CardStoreBench" ] || { echo "no CardStoreBench in $bin" >&2; exit 2; }
[ -x "$bin/ProcessTimes" ] || { echo "no ProcessTimes in $bin" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zelto-open.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
export ZELTO_SETTINGS_FILE=$work/settings.ini
: >"$ZELTO_SETTINGS_FILE"
"$bin/CardStoreBench" --write-card "$work/card.img"
dd if="$work/card.img" of=/dev/null bs=4M count=1 status=none

"$zelto" -d "$work/card.img" info >"$work/info.txt"
grep -q '^Tools *: 65,535$' "$work/info.txt" || { echo "the card did not load" >&2; exit 1; }
"$bin/ProcessTimes" "$rounds" "$zelto" -d "$work/card.img" info --vs dd if="$work/card.img" of=/dev/null bs=4M count=1 status=none

#!/bin/sh
# bench/backup_throughput.sh [ZELTO]
#
# Builds a card image holding TOTAL_MIB MiB of objects (default 1024, in objects of
# OBJECT_KIB KiB, default 16384) and times, side by side in each of ROUNDS rounds
# (default 5), each after a sync so that earlier writes do not weigh on it:
#   zelto backup         against one dd bs=4M copying the card's object bytes (the
#                        stretch from the lowest object's header block to the end of
#                        the highest object) into one file     (target: ratio <= 1.1)
#   zelto restore        onto a fresh card image, against one dd bs=4M conv=fsync
#                        writing that same stretch into another fresh card image at
#                        the same place                         (target: ratio <= 1.2)
# Both sides start from the page cache. For each, the medians over the rounds of the
# wall time and of the CPU time (user + system) are printed with their ratios to dd's.
# The outputs are checked byte for byte once. Everything lives in one temporary
# folder (BENCH_DIR, default under TMPDIR) that is removed at the end; about
# 6.5 x TOTAL_MIB MiB of free disk is needed.
# ZELTO is the zelto binary (default: build/bin/zelto, the test command's build).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zelto=${1:-$here/../build/bin/zelto}
total_mib=${TOTAL_MIB:-1024}
object_kib=${OBJECT_KIB:-16384}
rounds=${ROUNDS:-5}
[ -x "$zelto" ] || { echo "no zelto binary at $zelto" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "the bench needs /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
need_mib=$((total_mib * 13 / 2 + 256))
free_mib=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mib" -lt "$need_mib" ]; then
  echo "need $need_mib MiB free in $work, have $free_mib" >&2
  exit 2
fi
cd "$work"
export ZELTO_SETTINGS_FILE="$work/settings.ini"
printf '[General]\nMMCDrive=%s\n' "$work/card.img" >settings.ini

# timed NAME COMMAND...: runs the command; appends "wall cpu" to NAME.times.
timed() {
  name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o time.out "$@"
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' time.out >>"$name.times"
}
# median NAME COLUMN: the median of one column of NAME.times.
median() {
  awk -v c="$2" '{ print $c }' "$1.times" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mibs() { awk -v s="$1" -v m="$total_mib" 'BEGIN { printf "%.0f", m / s }'; }

# ---- the card: objects of random bytes, added as tools
objects=$((total_mib * 1024 / object_kib))
echo "building a card image with $objects objects of $object_kib KiB ($total_mib MiB)"
mkdir src
i=0
while [ $i -lt $objects ]; do
  # A first byte of 0xFF: random bytes never pass for a disc catalogue, so each object
  # keeps its file's name.
  { printf '\377'; head -c $((object_kib * 1024 - 1)) /dev/urandom; } >"src/obj$(printf %04d $i).bin"
  i=$((i + 1))
done
card_mib=$((total_mib + objects / 1024 + 4))  # room for the header blocks and the catalogue
"$zelto" mkimage card.img "${card_mib}M"
"$zelto" add --type tool src >/dev/null
"$zelto" ls | wc -l | awk '{ print "card holds " $1 " objects" }'

# The stretch the objects fill: from the lowest header block (512 bytes in front of
# its data) to the highest data end. The index gives sizes and addresses in hex.
"$zelto" backup span.txt >/dev/null 2>&1
span=$(tail -n +2 span.txt | tr -d '\r' | while read -r main sub size addr img name; do
  echo "$(printf '%d' "0x$addr") $(printf '%d' "0x$size")"
done | awk '{ if (first == "" || $1 - 512 < first) first = $1 - 512; if ($1 + $2 > last) last = $1 + $2 }
             END { printf "%d %d", first, last - first }')
span_at=${span% *}
span_len=${span#* }
rm -rf span.txt span
echo "objects fill $span_len bytes from $span_at"
cat src/* card.img >/dev/null # both sides start from the page cache

r=1
while [ $r -le $rounds ]; do
  rm -rf bk bk.txt fresh.img dd.img copy.img
  sync
  timed dd_copy dd if=card.img of=copy.img bs=4M iflag=skip_bytes,count_bytes skip="$span_at" count="$span_len" \
    status=none
  sync
  timed backup "$zelto" backup bk.txt 2>/dev/null
  if [ $r -eq 1 ]; then
    # Each image holds exactly its object's bytes.
    tail -n +2 bk.txt | tr -d '\r' | while read -r main sub size addr img name; do
      cmp -s "src/$name" "bk/$img" || { echo "image $img differs from $name" >&2; exit 1; }
    done
  fi

  "$zelto" mkimage fresh.img "${card_mib}M"
  "$zelto" mkimage dd.img "${card_mib}M"
  sync
  timed restore "$zelto" -d fresh.img restore bk.txt >/dev/null 2>&1
  sync
  timed dd_write dd if=copy.img of=dd.img bs=4M oflag=seek_bytes seek="$span_at" conv=notrunc,fsync status=none
  if [ $r -eq 1 ]; then
    for f in src/*; do
      "$zelto" -d fresh.img get -o - "${f#src/}" | cmp -s - "$f" || { echo "restored ${f#src/} differs" >&2; exit 1; }
    done
  fi
  rm -f fresh.img dd.img copy.img
  tail -n 1 backup.times dd_copy.times restore.times dd_write.times | awk -v r=$r '
    /==>/ { n = $2; sub(/\.times/, "", n); next } NF { t[n] = $1; c[n] = $2 }
    END { printf "round %d: backup %6.3fs (cpu %5.2fs)  dd %6.3fs (cpu %5.2fs) | restore %6.3fs (cpu %5.2fs)  dd conv=fsync %6.3fs (cpu %5.2fs)\n",
            r, t["backup"], c["backup"], t["dd_copy"], c["dd_copy"], t["restore"], c["restore"], t["dd_write"], c["dd_write"] }'
  r=$((r + 1))
done

echo "medians of $rounds, $total_mib MiB in $objects objects (ratios to dd: time, cpu):"
for pair in "backup dd_copy 1.1" "restore dd_write 1.2"; do
  set -- $pair
  t=$(median "$1" 1) c=$(median "$1" 2) td=$(median "$2" 1) cd=$(median "$2" 2)
  printf '  zelto %-7s %6.3fs (%s MiB/s, cpu %5.2fs)  vs dd %6.3fs (%s MiB/s, cpu %5.2fs)  time ratio %s (target <= %s)  cpu ratio %s\n' \
    "$1" "$t" "$(mibs "$t")" "$c" "$td" "$(mibs "$td")" "$cd" "$(ratio "$t" "$td")" "$3" "$(ratio "$c" "$cd")"
done

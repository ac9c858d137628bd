#!/bin/sh
# bench/backup_throughput.sh [ZELTO]
#
# Builds a card image holding TOTAL_MIB MiB of objects (default 1024, in objects of
# OBJECT_KIB KiB, default 16384) and times, side by side in each of ROUNDS rounds
# (default 5), each after a sync so that earlier writes do not weigh on it, zelto
# against dd doing the same durable work:
#   zelto backup   against dd bs=4M conv=fsync copying each object's bytes out of the
#                  card image into a fresh file of its own: as many files, as large,
#                  each synced, as the backup writes          (target: ratio <= 1.1)
#   zelto restore  onto a fresh card image, against dd bs=4M conv=notrunc writing the
#                  same stretches (each object's header block and bytes, one dd for
#                  each run of stretches that touch) into another
#                  fresh card image of the same size, then conv=fsync: both images end
#                  with the same bytes allocated, which is checked (target: ratio <= 1.1)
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

# Each object's stretch: its header block (512 bytes in front of its data) and its
# bytes. The index gives sizes and addresses in hex; objects.txt holds
# "start length image" per object.
"$zelto" backup span.txt >/dev/null 2>&1
tail -n +2 span.txt | tr -d '\r' | while read -r main sub size addr img name; do
  echo "$(($(printf '%d' "0x$addr") - 512)) $(($(printf '%d' "0x$size") + 512)) $img"
done >objects.txt
rm -rf span.txt span
awk '{ n++; b += $2 } END { printf "objects fill %d bytes in %d stretches\n", b, n }' objects.txt
# Stretches that touch make one run for dd's restore, as one write of them would.
sort -n objects.txt | awk 'NR > 1 && $1 == at + len { len += $2; next }
                           NR > 1 { print at, len } { at = $1; len = $2 } END { if (NR) print at, len }' >runs.txt
# dd's side, as scripts that `timed` can run (it times whole commands):
# dd_backup DIR: each object's bytes into a fresh file of its own in DIR, synced.
dd_backup='mkdir "$1"
  while read -r at len img; do
    dd if=card.img of="$1/$img" bs=4M iflag=skip_bytes,count_bytes skip=$((at + 512)) count=$((len - 512)) \
      conv=fsync status=none
  done <objects.txt'
# dd_restore IMAGE: each run of stretches into the card image at its place, then the
# image synced once (as the restore syncs the card once it is written).
dd_restore='while read -r at len; do
    dd if=card.img of="$1" bs=4M iflag=skip_bytes,count_bytes oflag=seek_bytes skip="$at" seek="$at" count="$len" \
      conv=notrunc status=none
  done <runs.txt
  dd if=/dev/null of="$1" conv=notrunc,fsync status=none'
cat src/* card.img >/dev/null # both sides start from the page cache

r=1
while [ $r -le $rounds ]; do
  rm -rf bk bk.txt ddbk fresh.img dd.img
  sync
  timed dd_copy sh -c "$dd_backup" dd_backup ddbk
  sync
  timed backup "$zelto" backup bk.txt 2>/dev/null
  if [ $r -eq 1 ]; then
    # Each image holds exactly its object's bytes, as dd's copy does.
    tail -n +2 bk.txt | tr -d '\r' | while read -r main sub size addr img name; do
      cmp -s "src/$name" "bk/$img" || { echo "image $img differs from $name" >&2; exit 1; }
      cmp -s "ddbk/$img" "bk/$img" || { echo "dd's copy of $img differs" >&2; exit 1; }
    done
  fi

  "$zelto" mkimage fresh.img "${card_mib}M"
  "$zelto" mkimage dd.img "${card_mib}M"
  sync
  timed restore "$zelto" -d fresh.img restore bk.txt >/dev/null 2>&1
  sync
  timed dd_write sh -c "$dd_restore" dd_restore dd.img
  if [ $r -eq 1 ]; then
    for f in src/*; do
      "$zelto" -d fresh.img get -o - "${f#src/}" | cmp -s - "$f" || { echo "restored ${f#src/} differs" >&2; exit 1; }
    done
    # Like with like: the two images hold the same bytes on disk, but for the
    # catalogue that only the restore writes.
    echo "allocated: restored image $(du -k fresh.img | cut -f1) KiB, dd's $(du -k dd.img | cut -f1) KiB"
  fi
  rm -f fresh.img dd.img
  tail -n 1 backup.times dd_copy.times restore.times dd_write.times | awk -v r=$r '
    /==>/ { n = $2; sub(/\.times/, "", n); next } NF { t[n] = $1; c[n] = $2 }
    END { printf "round %d: backup %6.3fs (cpu %5.2fs)  dd conv=fsync %6.3fs (cpu %5.2fs) | restore %6.3fs (cpu %5.2fs)  dd conv=fsync %6.3fs (cpu %5.2fs)\n",
            r, t["backup"], c["backup"], t["dd_copy"], c["dd_copy"], t["restore"], c["restore"], t["dd_write"], c["dd_write"] }'
  r=$((r + 1))
done

echo "medians of $rounds, $total_mib MiB in $objects objects (ratios to dd: time, cpu):"
for pair in "backup dd_copy 1.1" "restore dd_write 1.1"; do
  set -- $pair
  t=$(median "$1" 1) c=$(median "$1" 2) td=$(median "$2" 1) cd=$(median "$2" 2)
  printf '  zelto %-7s %6.3fs (%s MiB/s, cpu %5.2fs)  vs dd %6.3fs (%s MiB/s, cpu %5.2fs)  time ratio %s (target <= %s)  cpu ratio %s\n' \
    "$1" "$t" "$(mibs "$t")" "$c" "$td" "$(mibs "$td")" "$cd" "$(ratio "$t" "$td")" "$3" "$(ratio "$c" "$cd")"
done

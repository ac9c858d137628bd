#!/bin/sh
# bench/backup_throughput.sh [ZELTO]
#
# Builds a card image holding TOTAL_MIB MiB of objects (default 1024, in objects of
# OBJECT_KIB KiB, default 16384) and times, side by side in each of ROUNDS rounds
# (default 3), each after a sync so that earlier writes do not weigh on it:
#   zelto backup         against cat copying the same object bytes into one file each
#                        (target: ratio <= 1.1)
#   zelto restore        onto a fresh card image, against dd conv=fsync writing the
#                        same bytes (target: ratio <= 1.2)
# cat runs once per object, so with many small objects (OBJECT_KIB=256) its process
# starts dominate and the first ratio says little. The outputs are checked byte for
# byte once. Prints each round and the ratios of the
# best times. Everything lives in one temporary folder (BENCH_DIR, default under
# TMPDIR) that is removed at the end; about 6.5 x TOTAL_MIB MiB of free disk is needed.
# ZELTO is the zelto binary (default: build/bin/zelto, the test command's build).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
zelto=${1:-$here/../build/bin/zelto}
total_mib=${TOTAL_MIB:-1024}
object_kib=${OBJECT_KIB:-16384}
rounds=${ROUNDS:-3}
[ -x "$zelto" ] || { echo "no zelto binary at $zelto" >&2; exit 2; }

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

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mibs() { awk -v s="$1" -v m="$total_mib" 'BEGIN { printf "%.0f", m / s }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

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
cat src/* card.img >/dev/null  # both sides start from the page cache

best_cat="" best_backup="" best_dd="" best_restore=""
r=1
while [ $r -le $rounds ]; do
  rm -rf copy bk bk.txt fresh.img dd.img
  mkdir copy
  sync
  t=$(now)
  for f in src/*; do cat "$f" >"copy/${f#src/}"; done
  t_cat=$(since "$t")
  rm -rf copy

  sync
  t=$(now)
  "$zelto" backup bk.txt 2>/dev/null
  t_backup=$(since "$t")

  if [ $r -eq 1 ]; then
    # Each image holds exactly its object's bytes.
    tail -n +2 bk.txt | tr -d '\r' | while read -r main sub size addr img name; do
      cmp -s "src/$name" "bk/$img" || { echo "image $img differs from $name" >&2; exit 1; }
    done
  fi

  "$zelto" mkimage fresh.img "${card_mib}M"
  sync
  t=$(now)
  "$zelto" -d fresh.img restore bk.txt >/dev/null 2>&1
  t_restore=$(since "$t")
  if [ $r -eq 1 ]; then
    for f in src/*; do
      "$zelto" -d fresh.img get -o - "${f#src/}" | cmp -s - "$f" || { echo "restored ${f#src/} differs" >&2; exit 1; }
    done
  fi
  rm -f fresh.img

  sync
  t=$(now)
  cat bk/IMG*.bin | dd of=dd.img bs=1M iflag=fullblock conv=fsync status=none
  t_dd=$(since "$t")
  rm -f dd.img

  printf 'round %d: cat %6.3fs  backup %6.3fs  ratio %s | dd %6.3fs  restore %6.3fs  ratio %s\n' \
    $r "$t_cat" "$t_backup" "$(ratio "$t_backup" "$t_cat")" "$t_dd" "$t_restore" "$(ratio "$t_restore" "$t_dd")"
  best_cat=$(min "$t_cat" "$best_cat")
  best_backup=$(min "$t_backup" "$best_backup")
  best_dd=$(min "$t_dd" "$best_dd")
  best_restore=$(min "$t_restore" "$best_restore")
  r=$((r + 1))
done

echo "best of $rounds, $total_mib MiB in $objects objects:"
printf '  zelto backup   %6.3fs (%s MiB/s)  vs cat               %6.3fs (%s MiB/s)  ratio %s (target <= 1.1)\n' \
  "$best_backup" "$(mibs "$best_backup")" "$best_cat" "$(mibs "$best_cat")" "$(ratio "$best_backup" "$best_cat")"
printf '  zelto restore  %6.3fs (%s MiB/s)  vs dd conv=fsync     %6.3fs (%s MiB/s)  ratio %s (target <= 1.2)\n' \
  "$best_restore" "$(mibs "$best_restore")" "$best_dd" "$(mibs "$best_dd")" "$(ratio "$best_restore" "$best_dd")"

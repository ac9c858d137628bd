#!/bin/sh
# fuzz/kill_campaign.sh [ZELTO] [TRIALS] [SEED] [CONDITION]
#
# Kills the zelto command with SIGKILL at random moments while it changes a card
# image: add --overwrite of several objects, squash and expand of several discs,
# rm (into Deleted objects or --permanent), purge and mv, on a 3 MB card whose
# catalogue is larger than the 16 KiB cache window set for the run. After every
# trial the image is checked by fuzz/card_check.py, which shares no code with the
# store: a sound layout, and every object holding one of the versions written
# under its name. Builds nothing: ZELTO defaults to build/bin/zelto. Prints the
# trials, the kills that landed while the command ran, and the failures (each
# failing image is kept); exit status 1 when there was a failure.
#
# CONDITION adds to the kills: plain (nothing, the default); forgetful-sync (an
# LD_PRELOAD shim, fuzz/sync_fault_shim.c built with cc, fails one of the first
# six syncs of each run with EIO and puts back the bytes written since the last
# good one, as Linux forgets them); second-writer (after each kill another
# program that knows nothing of the journal's mark adds a tool before the next
# run opens the card); full-card (an object fills all the space behind the
# catalogue, so no journal fits).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zelto=${1:-$root/build/bin/zelto}
trials=${2:-400}
seed=${3:-1}
condition=${4:-plain}
if [ ! -x "$zelto" ]; then
  echo "no zelto binary at $zelto (build it first, or name it)" >&2
  exit 2
fi
exec python3 "$root/fuzz/kill_campaign.py" "$zelto" "$trials" "$seed" "$condition"

#!/bin/sh
# fuzz/backup_kill_campaign.sh [ZELTO] [TRIALS] [SEED]
#
# Kills the zelto command with SIGKILL at random moments while it replaces a backup
# (backup --force of card NEW over a backup of card OLD whose objects have the same
# names and other bytes) or restores one (restore --format onto a card holding other
# objects). After a killed backup the card NEW must be unchanged, and the index and
# image folder on disk must restore as OLD's or NEW's backup exactly, or be refused
# with the target card left as it was. After a killed restore the target card must be
# sound (fuzz/card_check.py) and hold the card as it was, or only objects of the
# backup with their own bytes. Builds nothing: ZELTO defaults to build/bin/zelto.
# Prints the trials and what each ended as; exit status 1 when there was a failure.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
zelto=${1:-$root/build/bin/zelto}
trials=${2:-40}
seed=${3:-1}
if [ ! -x "$zelto" ]; then
  echo "no zelto binary at $zelto (build it first, or name it)" >&2
  exit 2
fi
exec python3 "$root/fuzz/backup_kill_campaign.py" "$zelto" "$trials" "$seed"

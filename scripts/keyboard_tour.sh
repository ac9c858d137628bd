#!/bin/sh
# Drives the explorer window by the keyboard alone on an X display (Xvfb with a window
# manager, e.g. openbox) with xdotool, and saves a screenshot after each step:
#   scripts/keyboard_tour.sh SHOTS_FOLDER [BUILD_FOLDER]
# It starts the window on a fresh demo card, adds a file through Insert and the add
# dialog (a second row is added and removed again), reloads with F5, writes the cache
# with Ctrl+S, opens the object menu and every item of the menu bar by keys, and quits
# through File, Exit. Needs DISPLAY, xdotool and ImageMagick's import.
set -eu

shots=${1:?usage: keyboard_tour.sh SHOTS_FOLDER [BUILD_FOLDER]}
build=${2:-build}
program="$build/bin/zeltoexplorer"
[ -x "$program" ] || { echo "no $program: build zeltoexplorer first" >&2; exit 1; }
: "${DISPLAY:?set DISPLAY to the X display to use}"
mkdir -p "$shots"

work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT INT TERM
# Settings of their own, so the tour neither reads nor changes the user's.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
head -c 3000 /dev/urandom > "$work/TOURTOOL.bin"
head -c 1200 /dev/urandom > "$work/EXTRA.bin"

n=0
shot() {  # shot NAME: a picture of the whole screen after the last step
  sleep 0.6
  n=$((n + 1))
  import -window root "$shots/$(printf '%02d' "$n")-$1.png"
}
key() {  # key KEY...: typed into the window that has the keyboard
  for k in "$@"; do xdotool key --clearmodifiers "$k"; sleep 0.25; done
}

"$program" --demo-card "$work/card.img" &
pid=$!
xdotool search --sync --name '^ZeltoExplorer$' >/dev/null
sleep 3  # the splash closes once the card is loaded
shot start

# Down to the first object group, then Insert: the add dialog, and in it Insert
# again for the file dialog, where the path is typed.
key Down Down Down
shot tree-keys
key Insert
sleep 1
shot add-dialog
add_by_dialog() {
  key Insert
  sleep 1
  xdotool type --delay 20 "$1"
  key Return
  sleep 1
}
add_by_dialog "$work/TOURTOOL.bin"
add_by_dialog "$work/EXTRA.bin"
shot add-two-rows
key Delete
shot add-row-removed
key Return
sleep 1
shot added

key F5
sleep 1
shot refreshed
key Down
shot down-after-refresh
key ctrl+s
sleep 1
shot written

# The object menu of the tree (the Menu key), every item in turn.
key Menu
shot object-menu
for i in 1 2 3 4 5 6 7 8 9 10 11; do key Down; done
shot object-menu-last
key Escape

# The menu bar: File, Tools, Help, every item highlighted in turn.
for menu in f t h; do
  key "alt+$menu"
  for i in 1 2 3 4 5 6 7 8; do key Down; done
  shot "menu-$menu"
  key Escape Escape
done

# Help, About by keys, closed by Escape; then File, Exit.
key alt+h Up Return
sleep 1
shot about
key Escape
key alt+f
key Up Return
sleep 2
if kill -0 "$pid" 2>/dev/null; then echo "the window did not close by File, Exit" >&2; exit 1; fi
echo "$n screenshots in $shots"

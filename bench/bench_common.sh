# Sourced by the card benchmarks: a work folder of their own (removed at the end)
# with a settings file that names its card image, and the timing helpers.
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/zelto-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
export ZELTO_SETTINGS_FILE="$work/settings.ini"
printf '[General]\nMMCDrive=%s\n' "$work/card.img" >settings.ini

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

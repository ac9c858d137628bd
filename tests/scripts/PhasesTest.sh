#!/usr/bin/env bash
# The test command's table of phase times: each phase that ran, in order, with its wall
# and CPU seconds and a total; the phase that failed is marked and ends the table, also
# when it failed inside a script that the run started and that times its own phases.
set -u
# Run under the test command, this script must not add to that run's own table.
unset ZELTO_PHASE_TIMES
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inner.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
source "$root/scripts/phases.sh"
zelto_phase_cleanup='echo cleaned up'
phase "inner build"
true
phase "inner tests"
false
echo "not reached"
EOF
cat >"$work/outer.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
source "$root/scripts/phases.sh"
phase dependencies
phase "busy build"
awk 'BEGIN { for (i = 0; i < 5000000; i++) s += i }'  # some tenths of a second of CPU
phase ""
bash "$work/inner.sh"
phase "after the failure"
EOF

failures=0
expect() {  # expect WHAT CONDITION...
  local what=$1
  shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}

out=$(bash "$work/outer.sh" 2>&1)
rc=$?
# Times vary: each number becomes N.
shape=$(printf '%s\n' "$out" | sed -E 's/[0-9]+\.[0-9]/N/g; s/ +/ /g')
expected='cleaned up

phase wall s cpu s
dependencies N N
busy build N N
inner build N N
inner tests N N FAILED
total N N'
expect "the run fails" test "$rc" -ne 0
expect "the table lists the phases that ran, the failed one marked (got: $shape)" test "$shape" = "$expected"
# The CPU column counts what the phase ran.
busy_cpu=$(printf '%s\n' "$out" | awk '$1 == "busy" { print $4 }')
expect "the busy phase's CPU time is counted (got: $busy_cpu)" awk -v c="${busy_cpu:-0}" 'BEGIN { exit !(c > 0) }'

# A run that passes ends with its table too, and leaves no list of times behind.
cat >"$work/pass.sh" <<EOF
#!/usr/bin/env bash
set -euo pipefail
export TMPDIR="$work/tmp"
mkdir -p "\$TMPDIR"
source "$root/scripts/phases.sh"
phase "only"
EOF
out=$(bash "$work/pass.sh" 2>&1)
expect "a passing run exits 0" test $? -eq 0
expect "a passing run prints its table" test "$(printf '%s\n' "$out" | sed -E 's/[0-9]+\.[0-9]/N/g; s/ +/ /g' | tail -2)" = 'only N N
total N N'
expect "the list of times is removed" test -z "$(ls -A "$work/tmp")"

exit $((failures > 0))

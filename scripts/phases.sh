# shellcheck shell=bash
# Sourced by the test scripts (bash): times the phases of a run and prints each phase's
# wall and CPU time (user + system of everything it ran) when the run ends, also when a
# phase fails, which is then marked.
#
#   phase NAME   ends the running phase and starts NAME
#   phase ""     ends the running phase
#   zelto_phase_cleanup="COMMANDS"   run when the script ends, before the table
#
# A script run from another that times its phases records into the caller's list
# (ZELTO_PHASE_TIMES) and leaves the table to the caller.

if [ -z "${ZELTO_PHASE_TIMES:-}" ]; then
  ZELTO_PHASE_TIMES=$(mktemp)
  export ZELTO_PHASE_TIMES
  zelto_phase_owner=1
else
  zelto_phase_owner=0
fi
zelto_phase_name=""
zelto_phase_wall=0
zelto_phase_cpu=0
zelto_phase_cleanup=""

# zelto_children_cpu: sets zelto_cpu to the CPU seconds (user + system) of this shell's
# finished children, from `times` (run in this shell: a subshell's own children differ).
zelto_children_cpu() {
  times >"$ZELTO_PHASE_TIMES.cpu"
  zelto_cpu=$(awk 'NR == 2 {
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub(/s$/, "", p[2]); t += p[1] * 60 + p[2] }
    printf "%.1f", t }' "$ZELTO_PHASE_TIMES.cpu")
}

zelto_phase_record() {  # zelto_phase_record STATUS
  [ -n "$zelto_phase_name" ] || return 0
  local wall
  wall=$(date +%s.%N)
  zelto_children_cpu
  awk -v n="$zelto_phase_name" -v w="$wall" -v w0="$zelto_phase_wall" -v c="$zelto_cpu" -v c0="$zelto_phase_cpu" -v s="$1" \
    'BEGIN { printf "%s\t%.1f\t%.1f\t%s\n", n, w - w0, c - c0, s }' >>"$ZELTO_PHASE_TIMES"
  zelto_phase_name=""
}

phase() {
  zelto_phase_record ok
  zelto_phase_name=$1
  zelto_phase_wall=$(date +%s.%N)
  zelto_children_cpu
  zelto_phase_cpu=$zelto_cpu
}

zelto_phase_summary() {
  local rc=$?
  [ -z "$zelto_phase_cleanup" ] || eval "$zelto_phase_cleanup" || true
  if [ "$rc" -eq 0 ]; then zelto_phase_record ok; else zelto_phase_record FAILED; fi
  if [ "$zelto_phase_owner" = 1 ]; then
    echo
    awk -F '\t' 'BEGIN { printf "%-24s %8s %8s\n", "phase", "wall s", "cpu s" }
      { printf "%-24s %8.1f %8.1f%s\n", $1, $2, $3, $4 == "ok" ? "" : "  " $4; w += $2; c += $3 }
      END { printf "%-24s %8.1f %8.1f\n", "total", w, c }' "$ZELTO_PHASE_TIMES"
    rm -f "$ZELTO_PHASE_TIMES"
  fi
  rm -f "$ZELTO_PHASE_TIMES.cpu"
  return "$rc"
}
trap zelto_phase_summary EXIT

#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test (core, command line, GUI offscreen).
# At the end it prints each phase's wall and CPU time, and which phase failed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
phase dependencies
scripts/deps.sh
# A Windows or macOS checkout keeps only one of two paths that differ in case alone.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  clashes=$(git ls-files | sort -f | uniq -di)
  if [ -n "$clashes" ]; then
    echo "Paths that equal others without regard to case:" >&2
    echo "$clashes" >&2
    exit 1
  fi
fi
build=${ZELTO_BUILD_DIR:-build}
phase build
# Line tables are all the debug information a failure's stack trace needs; full
# debug information costs a fifth of the compile.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DZELTO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
phase tests
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The Debian package builds, and depends on the Qt and zlib packages the programs link.
phase package
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/zeltoexplorer_*.deb | head -1)
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 zlib1g; do
  case "$depends" in *"$p"*) ;; *) echo "$deb does not depend on $p: $depends" >&2; exit 1 ;; esac
done
# The core and command-line tests once more under AddressSanitizer and UBSan: memory and
# undefined-behaviour faults fail the run (ZELTO_SANITIZE=0 leaves this out). A Debug
# build (assertions on) with line tables only, which is all the sanitizers' stack traces
# need: full debug information costs a third of its compile. (-O1 costs half as much
# again to compile as -O0 here.)
if [ "${ZELTO_SANITIZE:-1}" != 0 ]; then
  asan=${ZELTO_ASAN_BUILD_DIR:-build-asan}
  phase "sanitizer build"
  cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DZELTO_WERROR=ON -DZELTO_BUILD_GUI=OFF -DZELTO_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS_DEBUG=-g1" "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" >/dev/null
  cmake --build "$asan" -j"$(nproc)"
  phase "sanitizer tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$asan" --output-on-failure -j"$(nproc)"
fi
# The core and command-line tests once more as Windows programs, cross-built with
# MinGW-w64 and run under Wine (ZELTO_WINDOWS=0 leaves this out).
if [ "${ZELTO_WINDOWS:-1}" != 0 ]; then
  phase ""  # the script times its own phases
  scripts/test-windows.sh
fi
# Where clang is installed, every fuzz target is built and run for a short fixed time
# (ZELTO_FUZZ_SECONDS, 30 by default; 0 leaves them out).
phase ""
seconds=${ZELTO_FUZZ_SECONDS:-30}
probe=$(mktemp -d)
fuzzer_links() {
  command -v clang++ >/dev/null 2>&1 &&
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
      clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe/probe" >/dev/null 2>&1
}
if [ "$seconds" -gt 0 ] && fuzzer_links; then
  phase "fuzz build"
  scripts/fuzz.sh --build
  # The targets run side by side, one on each core, each for the whole time; each run's
  # output is shown when it ends.
  phase "fuzz runs"
  logs=$(mktemp -d)
  fuzz_ok=1
  printf '%s\n' dfs_side uef uef_gzip backup_index card_ops card_check |
    ZELTO_FUZZ_PREBUILT=1 xargs -P "$(nproc)" -I{} sh -c '
      if scripts/fuzz.sh "$1" "$2" >"$3/$1.log" 2>&1; then
        echo "fuzz target $1: nothing found"; grep -E "^(stat::number_of_executed_units|Done )" "$3/$1.log" || true
      else
        echo "fuzz target $1 failed:" >&2; cat "$3/$1.log" >&2; exit 1
      fi' sh {} "$seconds" "$logs" || fuzz_ok=0
  rm -rf "$logs"
  [ "$fuzz_ok" = 1 ]
elif [ "$seconds" -gt 0 ]; then
  echo "clang++ with libFuzzer is not installed: the fuzz targets were not built or run." >&2
fi
rm -rf "$probe"

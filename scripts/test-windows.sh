#!/usr/bin/env bash
# Cross-builds the core, zelto and their tests for 64-bit Windows with MinGW-w64 and
# runs the tests under Wine, in a Wine prefix of the build folder's own. Exits non-zero
# when a test fails. The build folder is build-win, or ZELTO_WIN_BUILD_DIR. Prints each
# phase's wall and CPU time at the end (run from scripts/test.sh, that table's rows).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
build=${ZELTO_WIN_BUILD_DIR:-build-win}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
phase "windows build"
# With line tables only for debug information, as scripts/test.sh builds.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DZELTO_WERROR=ON "${launcher[@]}" >/dev/null
export WINEPREFIX
WINEPREFIX=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^ZELTO_WINEPREFIX:PATH=//p')
export WINEDEBUG=-all
# One Wine server for the whole run, instead of one started for each test program. The
# prefix is made while the build compiles (the build runs no Windows program: the tests
# are listed when ctest starts); Wine's own services then hold no pipe of the build or
# of ctest.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
zelto_phase_cleanup='wineserver -k 2>/dev/null'
wine cmd /c exit </dev/null >/dev/null 2>&1 &
prefix_made=$!
cmake --build "$build" -j"$(nproc)"
phase "windows tests"
wait "$prefix_made" || true
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# Cross-builds the core, zelto and their tests for 64-bit Windows with MinGW-w64 and
# runs the tests under Wine, in a Wine prefix of the build folder's own. Exits non-zero
# when a test fails. The build folder is build-win, or ZELTO_WIN_BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ZELTO_WIN_BUILD_DIR:-build-win}
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELTO_WERROR=ON "${launcher[@]}" >/dev/null
export WINEPREFIX
WINEPREFIX=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^ZELTO_WINEPREFIX:PATH=//p')
export WINEDEBUG=-all
# One Wine server for the whole run, instead of one started for each test program, and
# the prefix made first: Wine's own services then hold no pipe of the build or of ctest.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true  # one may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

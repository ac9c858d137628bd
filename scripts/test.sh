#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test (core, command line, GUI offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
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
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELTO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

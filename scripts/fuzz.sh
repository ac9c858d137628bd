#!/bin/sh
# scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# scripts/fuzz.sh --build
#
# Builds the libFuzzer target fuzz_TARGET (see fuzz/CMakeLists.txt) with clang in
# build-fuzz and runs it for SECONDS. The corpus grows in build-fuzz/corpus/TARGET
# (seeded by fuzz_seeds the first time); crashing inputs land in
# build-fuzz/artifacts/TARGET. Exit status 0 when the run found nothing.
# --build builds every target and the seed writer, and runs nothing.
# Environment: ZELTO_FUZZ_BUILD_DIR overrides the build folder; ZELTO_FUZZ_PREBUILT=1
# skips the build (after --build, so that runs side by side do not build at once).
set -eu

if [ "${1:-}" != --build ] && [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]  or  $0 --build" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZELTO_FUZZ_BUILD_DIR:-$root/build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DZELTO_FUZZ=ON -DZELTO_BUILD_GUI=OFF \
    -DZELTO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
fi
if [ "$1" = --build ]; then
  cmake --build "$build" -j"$(nproc)" --target fuzz_all
  exit 0
fi
target=$1
seconds=$2
shift 2
[ "${ZELTO_FUZZ_PREBUILT:-0}" = 1 ] || cmake --build "$build" -j"$(nproc)" --target "fuzz_$target" fuzz_seeds

corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
if [ -z "$(ls -A "$corpus")" ]; then
  "$build/bin/fuzz_seeds" "$target" "$corpus"
fi

echo "fuzzing $target for $seconds s (corpus $corpus)"
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$corpus"

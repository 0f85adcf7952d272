#!/usr/bin/env bash
# Builds the fuzz targets (clang; the libraries instrumented too) and runs each on its seed
# corpus. New inputs go to BUILD/corpus/TARGET; a crash leaves its input in BUILD/findings.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default 60 s, every target)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VUD_FUZZ_BUILD:-$here/build-fuzz}"
seconds="${1:-60}"
shift || true
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVUD_FUZZ=ON \
  -DVUD_BUILD_GUI=OFF -DVUD_BUILD_BENCHMARKS=OFF -DVUD_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(analysis dispatch frame header limits serialupload settings testfile)
fi
mkdir -p "$build/findings"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  options=()
  # The analysis target builds a 0.1 s recording from at most this many bytes.
  [ "$t" = analysis ] && options+=(-max_len=6189)
  "$build/bin/fuzz_$t" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t-" "$corpus" "$here/fuzz/$t/corpus"
done

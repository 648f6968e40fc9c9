#!/usr/bin/env bash
# Builds the plug-in, its tests and benchmarks, then runs every test (and the benchmarks briefly).
# QUORVANE_BUILD_DIR, QUORVANE_BUILD_TYPE and QUORVANE_CMAKE_ARGS choose another build (CI's sanitizer runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages

bash "$root/tools/format_check.sh"

build=${QUORVANE_BUILD_DIR:-$root/build/release}
jobs=$(nproc)
read -r -a extra <<<"${QUORVANE_CMAKE_ARGS:-}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-Release}" "${extra[@]}"
cmake --build "$build" -j "$jobs"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900

bench=$build/bench/QuorvaneBench
if [ -x "$bench" ]; then
    "$bench" --benchmark_min_time=0.01 >"$build/bench.txt" 2>&1 || { cat "$build/bench.txt"; exit 1; }
    echo "Benchmarks ran; figures in $build/bench.txt"
fi

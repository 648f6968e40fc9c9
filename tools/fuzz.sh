#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each for a bounded number of runs from its seed corpus in tests/fuzz/corpus. A crash, a
# sanitizer report, an input that takes longer than 10 s or a failed check (a preset loaded from
# outside the presets folder, a file written while loading) fails.
# QUORVANE_FUZZ_BUILD_DIR and QUORVANE_FUZZ_RUNS choose another build folder and number of runs; each
# target's own number is about half a minute of fuzzing on one core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages

build=${QUORVANE_FUZZ_BUILD_DIR:-$root/build/fuzz}
# Each target with the folder of its seeds under tests/fuzz/corpus, and its number of runs.
declare -A seeds=([StateBytes]=state-bytes [StateXml]=state-xml [PresetFile]=preset-file)
declare -A runs=([StateBytes]=50000 [StateXml]=50000 [PresetFile]=15000)
targets=(StateBytes StateXml PresetFile)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_SANITIZE=fuzzer-no-link,address,undefined -DQUORVANE_FUZZ=ON \
    -DQUORVANE_TESTS=OFF -DQUORVANE_BENCH=OFF
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/QuorvaneFuzz}"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
passed=0
for name in "${targets[@]}"; do
    corpus=$(mktemp -d) # new inputs go here, never among the seeds
    log=$build/fuzz-$name.log
    count=${QUORVANE_FUZZ_RUNS:-${runs[$name]}}
    echo "Fuzzing $name from tests/fuzz/corpus/${seeds[$name]} ($count runs)"
    if ! "$build/tests/fuzz/QuorvaneFuzz$name" -runs="$count" -max_total_time=300 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus" "$root/tests/fuzz/corpus/${seeds[$name]}" >"$log" 2>&1; then
        tail -n 60 "$log"
        rm -rf "$corpus"
        echo "fuzz: $passed passed, 1 failed"
        exit 1
    fi
    grep -E "^Done|stat::number_of_executed_units|stat::peak_rss_mb" "$log" || true
    rm -rf "$corpus"
    passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"

#!/usr/bin/env bash
# Instructions per stereo sample of the processor, counted by callgrind: for each named setting of
# bench/InstructionCount.cpp (or those given as arguments), the instructions executed inside
# processBlock after the warm-up, over the stereo samples processed. Unlike CPU time, the figure does
# not depend on the machine's load, so it shows small changes of the code.
# QUORVANE_BUILD_DIR and QUORVANE_BUILD_TYPE choose another build (as in tools/test.sh),
# QUORVANE_JOBS the build's parallel jobs, QUORVANE_CALLGRIND_BLOCKS the blocks (default 500) and
# QUORVANE_CALLGRIND_BLOCK_SIZE their size (default 512).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/packages.sh"
install_packages
install_missing valgrind

build=${QUORVANE_BUILD_DIR:-$root/build/release}
blocks=${QUORVANE_CALLGRIND_BLOCKS:-500}
block_size=${QUORVANE_CALLGRIND_BLOCK_SIZE:-512}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QUORVANE_BUILD_TYPE:-Release}" >/dev/null
cmake --build "$build" -j "${QUORVANE_JOBS:-$(nproc)}" --target QuorvaneInstructionCount

program=$build/bench/QuorvaneInstructionCount
if [ $# -gt 0 ]; then
    settings=("$@")
else
    mapfile -t settings < <("$program" --list)
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for setting in "${settings[@]}"; do
    # Only the program's countedBlock (which holds processBlock alone) is counted.
    if ! valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*countedBlock*' \
        --callgrind-out-file="$out/$setting.callgrind" "$program" "$setting" "$blocks" "$block_size" \
        >"$out/$setting.txt" 2>"$out/$setting.log"; then
        cat "$out/$setting.txt" "$out/$setting.log"
        exit 1
    fi

    label=$(cat "$out/$setting.txt")
    read -r count size < <(sed -n 's/.* \([0-9]*\) blocks of \([0-9]*\)$/\1 \2/p' <<<"$label") || true
    instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/$setting.callgrind")
    if [ -z "${count:-}" ] || [ -z "${size:-}" ] || [ -z "$instructions" ] || [ "$instructions" -eq 0 ]; then
        echo "$setting: nothing counted" >&2
        cat "$out/$setting.log" >&2
        exit 1
    fi

    awk -v name="$setting" -v ir="$instructions" -v n="$((count * size))" -v label="${label#*: }" \
        'BEGIN { printf "%-10s %8.1f instructions per stereo sample (%d over %d samples; %s)\n", name, ir / n, ir, n, label }'
done

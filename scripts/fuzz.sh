#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (clang, with the address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each for the given number of seconds (default 60), starting from its seed
# corpus in fuzz/corpus/. Prints executions, executions per second, crashes and corpus size per
# target, and fails when a target crashed. The corpus grows in build-fuzz/corpus/<target>/ from
# run to run; crash inputs land in build-fuzz/crashes/<target>/, logs in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [seconds per target]" >&2; exit 2; }

bash scripts/deps.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMORADEL_FUZZ=ON -DMORADEL_WERROR=ON >/dev/null
cmake --build build-fuzz

# The targets that write files do it in private folders under $TMPDIR: here one in memory, where
# there is, removed at the end even when a crash left a target's own folder behind.
base=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
scratch=$(mktemp -d "$base/moradel-fuzz-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

targets=(driver_file profile_file convert sequence_file rig_sections)
failed=0
mkdir -p build-fuzz/logs
printf '%-14s %12s %10s %8s  %s\n' target executions exec/s crashes 'corpus (inputs/size)'
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    crashes=build-fuzz/crashes/$target
    log=build-fuzz/logs/$target.log
    mkdir -p "$corpus" "$crashes"
    status=0
    TMPDIR=$scratch "build-fuzz/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -dict="fuzz/dict/$target.dict" -artifact_prefix="$crashes/" \
        "$corpus" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?

    executions=$(awk '/^stat::number_of_executed_units:/ {print $2}' "$log")
    rate=$(awk '/^stat::average_exec_per_sec:/ {print $2}' "$log")
    found=$(grep -c 'Test unit written to' "$log" || true)
    size=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1 | cut -d' ' -f2 || true)
    if [[ $status -ne 0 && $found -eq 0 ]]; then
        found=1 # ended without writing its input: see the log
    fi
    printf '%-14s %12s %10s %8s  %s\n' "$target" "${executions:-?}" "${rate:-?}" "$found" \
        "${size:-?}"
    if [[ $found -ne 0 ]]; then
        failed=1
        grep -E -A1 'Broken property|^SUMMARY:|Test unit written to' "$log" | grep -v '^--' |
            sed 's/^/    /' | head -20 || true
        echo "    log: $log"
    fi
done
exit $failed

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one of them for SECONDS (default 30),
# all at the same time. Each target keeps its corpus in the build folder between runs and
# starts from the seed files that fuzz_seeds writes. Fails, naming the input that did it, when
# a target finds a crash, a sanitizer report, a broken promise, a hang or runaway memory.
# Usage: fuzz/run_fuzzers.sh [SECONDS]
# The build folder is build/fuzz (the fuzz preset of CMakePresets.json), or VELTRA_FUZZ_BUILD
# when that is set. The targets and their options are those of fuzz/CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
# Absolute, since the options target works in a folder of its own.
build=$(realpath -m "${VELTRA_FUZZ_BUILD:-build/fuzz}")

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers
declare -A run_options
targets=()
while read -r target options; do
    targets+=("$target")
    run_options[$target]=$options
done <"$build/fuzz/fuzz_targets.txt"

work=$build/fuzz
rm -rf "$work/seeds" "$work/logs"
mkdir -p "$work/logs" "$work/artifacts"
"$build/fuzz/fuzz_seeds" "$work/seeds"

declare -A pids
for target in "${targets[@]}"; do
    mkdir -p "$work/corpus/$target"
    # shellcheck disable=SC2086 # the run options are separate words
    "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
        ${run_options[$target]} -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/artifacts/$target-" \
        "$work/corpus/$target" "$work/seeds/$target" >"$work/logs/$target.log" 2>&1 &
    pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
    log=$work/logs/$target.log
    if wait "${pids[$target]}"; then
        executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        coverage=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
        echo "fuzz $target: ${executions:-?} executions, ${coverage:-no coverage line}"
    else
        failed=1
        echo "fuzz $target FAILED; its log, $log, ends:" >&2
        tail -n 40 "$log" >&2
    fi
done
exit $failed

#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them: the terrain's start-up for the shipped map and
# larger ones (also on two cores), the viewer's time to its first picture, its frame on real
# Mesa (llvmpipe, in a real 800 x 600 window of an X display, Xvfb when there is none) from
# three camera places, and a screenshot's PNG writer against libpng's. Prints the results as
# Markdown tables headed by the machine they were measured on, and keeps them in
# BUILD_DIR/results.md. A run takes a few minutes; it is not
# part of ./test.sh.
# Usage: bench/run_benchmarks.sh [BUILD_DIR]      (BUILD_DIR defaults to build/bench)
# The build is the bench preset of CMakePresets.json.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
scripts/install_packages.sh test
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"

startup_log="$build/startup.log"
two_cores_log="$build/startup_two_cores.log"
frame_log="$build/frame.log"
# The first picture and the frame are drawn in real windows: under a virtual display when
# there is none.
scripts/with_display.sh "$build/bench/startup_bench" | tee "$startup_log"
# The octree on two cores, against its one-thread build in the same run.
taskset -c 0,1 "$build/bench/startup_bench" --benchmark_filter='size:4096/step:2' |
    tee "$two_cores_log"
# A frame that allocates fails the run, after the results are shown.
frame_status=0
scripts/with_display.sh "$build/bench/frame_bench" | tee "$frame_log" || frame_status=$?
screenshot_log="$build/screenshot.log"
"$build/bench/screenshot_bench" "$build/data/Terrain.tga" | tee "$screenshot_log"
tile_log="$build/tile_read.log"
"$build/bench/tile_read_bench" | tee "$tile_log"

cpu=$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//')
renderer=$(grep -m 1 '^Renderer: ' "$frame_log" | cut -d ' ' -f 2-)
results="$build/results.md"
{
    echo "Measured on $cpu, $(nproc) logical CPUs; $renderer."
    echo
    sed -n '/^### /,$p' "$startup_log"
    echo
    echo "On two cores (taskset -c 0,1):"
    echo
    sed -n '/^### Start-up (/,/^$/p' "$two_cores_log"
    sed -n '/^### /,$p' "$frame_log"
    echo
    cat "$screenshot_log"
    echo
    cat "$tile_log"
} >"$results"
echo
echo "Results (also in $results):"
echo
cat "$results"
exit "$frame_status"

#!/usr/bin/env bash
# The tiled flight (bench/tiled_flight_bench.cpp) over the SIDE x SIDE fractal map (default
# 32768) served from a web server DELAY ms away each way (default 50): the tests' nginx serving
# the maps' folder on the loopback address behind the fault proxy (bench/serve_with_delay.cpp).
# ROUNDS (default 3) rounds of three flights in turn, each in a process of its own: from disk,
# from the server with an empty disk cache (a first visit), and from the server again with the
# cache that visit left (a second visit); then each remote flight's figures against the disk
# flight of its round, the median over the rounds. MAPS is the folder of heights_fractal_SIDE.tif
# and colours_fractal_SIDE.tif (default build/bench/tiled_maps, made by run_tiled_benchmark.sh);
# LP_NUM_THREADS (default 4) and FLIGHT_SECONDS (default 10) as there. Release build in
# build/bench; needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
side=${1:-32768}
maps=${MAPS:-build/bench/tiled_maps}
heights=heights_fractal_$side.tif
colours=colours_fractal_$side.tif
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target tiled_flight_bench serve_with_delay >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
coproc SERVE { build/bench/bench/serve_with_delay "$maps" "${DELAY:-50}"; }
read -r base <&"${SERVE[0]}"
# flight KIND ROUND FILES_AT: one flight, its figures kept in $work/KIND.
flight() {
    echo "== round $2, $1 (LP_NUM_THREADS=${LP_NUM_THREADS:-4}; $(uptime | sed 's/.*load/load/'))"
    XDG_CACHE_HOME="$work/cache$2" LP_NUM_THREADS=${LP_NUM_THREADS:-4} \
        build/bench/bench/tiled_flight_bench "$3/$heights" "$3/$colours" \
        "${FLIGHT_SECONDS:-10}" | tee "$work/out"
    sed -n 's/^first picture \([0-9.]*\) ms/\1/p' "$work/out" | tr '\n' ' ' >>"$work/$1"
    sed -n 's/.* \([0-9]*\) frames, median \([0-9.]*\) ms, 99th percentile \([0-9.]*\) ms, worst \([0-9.]*\) ms.*/\1 \2 \3 \4/p' \
        "$work/out" >>"$work/$1"
}
for round in $(seq "${ROUNDS:-3}"); do
    flight disk "$round" "$maps"
    flight first "$round" "$base"
    flight second "$round" "$base"
done
exec {SERVE[1]}>&-
cat <&"${SERVE[0]}"
echo "== against the disk flight of the same round (median of the rounds): first picture," \
    "frames, median frame, 99th percentile, worst"
for visit in first second; do
    paste -d ' ' "$work/$visit" "$work/disk" | awk -v visit="$visit" '
        function median(values, n,    i, j, t) {
            for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j)
                if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
            return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
        }
        { for (k = 1; k <= 5; ++k) ratio[k, NR] = $k / $(k + 5) }
        END {
            line = visit " visit / disk:"
            for (k = 1; k <= 5; ++k) {
                for (r = 1; r <= NR; ++r) column[r] = ratio[k, r]
                line = line sprintf(" %.2f", median(column, NR))
            }
            print line
        }'
done

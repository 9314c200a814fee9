#!/usr/bin/env bash
# Times veltra-import on a large elevation model (a generated 10801 x 10801 Int16 GeoTIFF, 30 m
# samples) into 511 patches across with a 2048 x 2048 texture, against GDAL's fastest chain of
# its own tools making the same outputs from the same input on every core
# (bench/gdal_import_chain.sh: one read of the input averaged to the heightmap's grid, then the
# texture from that small grid). Two inputs hold the same samples: the generated file,
# uncompressed in strips of one row, and a copy in 256 x 256 tiles compressed with DEFLATE.
# For each input every chain runs three times and the fastest by its median is the yardstick;
# then veltra-import and that chain run in turn, three times each, and the ratio of their
# times is taken pair by pair. The table shows the median wall times, the median of the
# ratios and the peak resident memory (GNU time; for a chain, its largest process). Results go
# to BUILD_DIR/import_results.md as well.
# Usage: bench/run_import_benchmark.sh [BUILD_DIR]      (BUILD_DIR defaults to build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
side=${VELTRA_IMPORT_BENCH_SIDE:-10801}
scripts/install_packages.sh test
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltra-import make_large_dem

work="$build/import_bench"
mkdir -p "$work"
striped="$work/large_$side.tif"
tiled="$work/large_${side}_deflate.tif"
[ -s "$striped" ] || "$build/bench/make_large_dem" "$striped" "$side"
[ -s "$tiled" ] || gdal_translate -q -co TILED=YES -co COMPRESS=DEFLATE "$striped" "$tiled"
cat >"$work/colours.txt" <<'COLOURS'
0 88 142 76
800 150 172 96
1600 198 182 124
2200 156 122 88
2800 196 190 184
COLOURS
chains=(warp translate)

# Runs a command once into an empty output folder; prints "seconds peak-KiB".
run_once() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1
    tail -n 1 "$work/time.txt"
}

# The middle one of three numbers.
median() {
    printf '%s\n' "$@" | sort -g | sed -n 2p
}

run_import() {
    run_once "$build/tools/import/veltra-import" "$1" --patches 511 --texture-size 2048 \
        --output "$work/out"
}

run_chain() {
    run_once bench/gdal_import_chain.sh "$1" "$2" "$work/colours.txt" "$work/out/gdal"
}

# Measures one input: the chains' medians, then three pairs of veltra-import and the fastest
# chain. Prints one table row.
measure_input() {
    local input=$1 label=$2 fastest="" fastest_s="" chain_rows=""
    cat "$input" >/dev/null
    for chain in "${chains[@]}"; do
        local times=()
        for _ in 1 2 3; do
            local line
            line=$(run_chain "$chain" "$input")
            times+=("${line% *}")
        done
        local seconds
        seconds=$(median "${times[@]}")
        chain_rows+="$chain $seconds; "
        if [ -z "$fastest" ] || awk -v a="$seconds" -v b="$fastest_s" 'BEGIN { exit !(a < b) }'; then
            fastest=$chain fastest_s=$seconds
        fi
    done
    local import_times=() chain_times=() ratios=() import_peak=0 chain_peak=0
    for _ in 1 2 3; do
        local a b
        a=$(run_import "$input")
        b=$(run_chain "$fastest" "$input")
        import_times+=("${a% *}")
        chain_times+=("${b% *}")
        ratios+=("$(awk -v x="${a% *}" -v y="${b% *}" 'BEGIN { printf "%.3f", x / y }')")
        [ "${a#* }" -gt "$import_peak" ] && import_peak=${a#* }
        [ "${b#* }" -gt "$chain_peak" ] && chain_peak=${b#* }
    done
    local memory_ratio
    memory_ratio=$(awk -v a="$import_peak" -v b="$chain_peak" 'BEGIN { printf "%.2f", a / b }')
    echo "| $label | $(median "${import_times[@]}") | $((import_peak / 1024)) | $fastest: $(median "${chain_times[@]}") | $((chain_peak / 1024)) | $(median "${ratios[@]}") (${ratios[*]}) | $memory_ratio | ${chain_rows%; } |"
}

load_before=$(cut -d ' ' -f 1 /proc/loadavg)
rows=$(measure_input "$striped" "uncompressed, strips of one row ($(($(stat -c %s "$striped") / 1048576)) MiB)")
rows+=$'\n'$(measure_input "$tiled" "DEFLATE, 256 x 256 tiles ($(($(stat -c %s "$tiled") / 1048576)) MiB)")

results="$build/import_results.md"
{
    cpu=$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//')
    echo "Measured on $cpu, $(nproc) logical CPUs (load average $load_before before, $(cut -d ' ' -f 1 /proc/loadavg) after); GDAL $(gdal-config --version 2>/dev/null || gdalinfo --version)."
    echo
    echo "### Import of a ${side} x ${side} Int16 GeoTIFF into 511 patches, texture 2048 x 2048"
    echo
    echo "| input | veltra-import s | peak MiB | fastest GDAL chain s | peak MiB | time ratio, median (pairs) | memory ratio | each chain's median s |"
    echo "|---|---|---|---|---|---|---|---|"
    echo "$rows"
} >"$results"
cat "$results"

#!/usr/bin/env bash
# Times veltra-import on a large elevation model (a generated 10801 x 10801 Int16 GeoTIFF, 30 m
# samples) into 511 patches across with a 2048 x 2048 texture, against GDAL's own tools making
# the same outputs from the same input in the same run: gdal_translate averaging it to the
# heightmap's 1023 x 1023 16-bit samples and to the texture's 2048 x 2048, gdaldem hillshade
# (multidirectional) and gdaldem color-relief at 2048 x 2048. Both sides make a 2048 texture;
# veltra-import works on every core the process may run on, the GDAL tools as they come. Each
# command runs three times; the table shows the median wall time and the peak resident memory
# (GNU time). Results go to BUILD_DIR/import_results.md as well.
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
large="$work/large_$side.tif"
[ -s "$large" ] || "$build/bench/make_large_dem" "$large" "$side"
cat >"$work/colours.txt" <<'COLOURS'
0 88 142 76
800 150 172 96
1600 198 182 124
2200 156 122 88
2800 196 190 184
COLOURS
# Warm the page cache so that every command reads the input from memory.
cat "$large" >/dev/null

# Runs a command three times; prints "median-seconds peak-KiB".
measure() {
    local times=() peak=0
    for _ in 1 2 3; do
        rm -rf "$work/out" && mkdir -p "$work/out"
        local line
        /usr/bin/time -o "$work/time.txt" -f '%e %M' "$@" >/dev/null 2>&1
        line=$(tail -n 1 "$work/time.txt")
        times+=("${line% *}")
        [ "${line#* }" -gt "$peak" ] && peak=${line#* }
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 2p | tr '\n' ' '
    echo "$peak"
}

load_before=$(cut -d ' ' -f 1 /proc/loadavg)
import=$(measure "$build/tools/import/veltra-import" "$large" --patches 511 --texture-size 2048 \
    --output "$work/out")
heights=$(measure gdal_translate -q -outsize 1023 1023 -r average "$large" "$work/heights.tif")
resampled=$(measure gdal_translate -q -outsize 2048 2048 -r average "$large" "$work/dem2048.tif")
hillshade=$(measure gdaldem hillshade -q -multidirectional "$work/dem2048.tif" "$work/shade.tif")
relief=$(measure gdaldem color-relief -q "$work/dem2048.tif" "$work/colours.txt" "$work/relief.tif")

read -r import_s import_kib <<<"$import"
gdal_s=0 gdal_kib=0
rows=""
for entry in "gdal_translate to 1023 x 1023:$heights" "gdal_translate to 2048 x 2048:$resampled" \
    "gdaldem hillshade -multidirectional:$hillshade" "gdaldem color-relief:$relief"; do
    name=${entry%%:*}
    read -r seconds kib <<<"${entry#*:}"
    gdal_s=$(awk -v a="$gdal_s" -v b="$seconds" 'BEGIN { print a + b }')
    [ "$kib" -gt "$gdal_kib" ] && gdal_kib=$kib
    rows+="| $name | $seconds | $((kib / 1024)) |"$'\n'
done
input_mib=$(( $(stat -c %s "$large") / 1048576 ))
ratio=$(awk -v a="$import_s" -v b="$gdal_s" 'BEGIN { printf "%.3f", a / b }')
memory_ratio=$(awk -v a="$import_kib" -v b="$gdal_kib" 'BEGIN { printf "%.3f", a / b }')

results="$build/import_results.md"
{
    cpu=$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//')
    echo "Measured on $cpu, $(nproc) logical CPUs (load average $load_before before, $(cut -d ' ' -f 1 /proc/loadavg) after); GDAL $(gdal-config --version 2>/dev/null || gdalinfo --version)."
    echo
    echo "### Import of a ${side} x ${side} Int16 GeoTIFF ($input_mib MiB) into 511 patches"
    echo
    echo "| command | median s | peak MiB |"
    echo "|---|---|---|"
    echo "| veltra-import, $(nproc) threads (16-bit heightmap of 1023 x 1023 samples in a 2046 x 2046 map, texture 2048 x 2048, scene) | $import_s | $((import_kib / 1024)) |"
    printf '%s' "$rows"
    echo "| GDAL tools together | $gdal_s | $((gdal_kib / 1024)) (largest) |"
    echo
    echo "veltra-import / GDAL tools: time $ratio, peak memory $memory_ratio."
} >"$results"
cat "$results"

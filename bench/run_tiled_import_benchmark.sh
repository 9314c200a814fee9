#!/usr/bin/env bash
# Times veltra-import writing a tiled scene of a large elevation model (a generated rough 1/f^2
# fractal, SIDE x SIDE Int16 samples uncompressed in strips, by default 32768 x 32768: 1 G
# samples, 2 GiB) against GDAL's own COG conversion of the same input into the same heights
# profile on every core (gdal_translate -of COG, 256 x 256 tiles, DEFLATE with the predictor,
# AVERAGE overviews, NUM_THREADS=ALL_CPUS, a block cache as large as it likes). The two run in
# pairs, GDAL then the import, RUNS pairs (default 2), each from an empty output folder under GNU
# time: wall time, the cores kept busy (processor time over wall time) and peak resident
# memory, and the ratio of the import's time to GDAL's pair by pair, their median last. Then
# the sizes of the files written, in bytes a sample, and GDAL's own check of the import's two
# files as Cloud Optimized GeoTIFFs (validate_cloud_optimized_geotiff.py of python3-gdal, where
# it is installed). The model and every output are removed
# at the end (VELTRA_TILED_BENCH_KEEP=1 keeps the model). Results go to
# BUILD_DIR/tiled_import_results.md as well.
# Usage: bench/run_tiled_import_benchmark.sh [BUILD_DIR]      (BUILD_DIR defaults to build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/gdal_cog_peer.sh
source bench/gdal_cog_peer.sh

build=${1:-build/bench}
side=${VELTRA_TILED_BENCH_SIDE:-32768}
runs=${VELTRA_TILED_BENCH_RUNS:-2}
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" -j "${VELTRA_BUILD_JOBS:-3}" --target veltra-import make_large_dem

work="$build/tiled_import_bench"
mkdir -p "$work"
input="$work/fractal_$side.tif"
cleanup() {
    rm -rf "$work/out"
    [ "${VELTRA_TILED_BENCH_KEEP:-0}" = 1 ] || rm -f "$input"
}
trap cleanup EXIT
if [ ! -s "$input" ]; then
    /usr/bin/time -f 'model made in %e s' "$build/bench/make_large_dem" "$input" "$side" fractal
fi

# Runs a command once into an empty output folder; prints "seconds peak-KiB cores", the cores
# the processor time over the wall time.
run_once() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -o "$work/time.txt" -f '%e %M %U %S' "$@" >/dev/null 2>"$work/err.txt" ||
        { cat "$work/err.txt" >&2; exit 1; }
    tail -n 1 "$work/time.txt" | awk '{ printf "%s %s %.1f", $1, $2, ($3 + $4) / ($1 > 0 ? $1 : 1) }'
}

run_import() {
    run_once "$build/tools/import/veltra-import" "$input" --output "$work/out" --name fractal
}

run_gdal() {
    run_once "${gdal_cog_peer[@]}" "$input" "$work/out/gdal.tif"
}

bytes_per_sample() {
    awk -v bytes="$(stat -c %s "$1")" -v side="$side" 'BEGIN { printf "%.3f", bytes / side / side }'
}

cat "$input" >/dev/null
rows=""
ratios=""
for run in $(seq "$runs"); do
    read -r gdal_s gdal_kib gdal_cores <<<"$(run_gdal)"
    gdal_size=$(bytes_per_sample "$work/out/gdal.tif")
    read -r import_s import_kib import_cores <<<"$(run_import)"
    heights=$(bytes_per_sample "$work/out/fractal.tif")
    colours=$(bytes_per_sample "$work/out/fractal-colours.tif")
    ratio=$(awk -v a="$import_s" -v b="$gdal_s" 'BEGIN { printf "%.2f", a / b }')
    ratios+="$ratio"$'\n'
    rows+="| $run | $import_s | $gdal_s | $ratio | $import_cores | $gdal_cores | $((import_kib / 1024)) | $((gdal_kib / 1024)) | $heights | $colours | $gdal_size |"$'\n'
done
median=$(printf '%s' "$ratios" | sort -n | awk '{ r[NR] = $1 } END { printf "%.2f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }')

table="Tiled import of a ${side} x ${side} fractal ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))

| pair | veltra-import s | gdal_translate -of COG s | ratio | import cores busy | GDAL cores busy | import peak MiB | GDAL peak MiB | heights bytes/sample | colours bytes/sample | GDAL's heights bytes/sample |
|---|---|---|---|---|---|---|---|---|---|---|
$rows
Median ratio of the import's time to GDAL's: $median
"
validator=osgeo_utils.samples.validate_cloud_optimized_geotiff
for python in python3 /usr/bin/python3; do
    if "$python" -c "import $validator" 2>/dev/null; then
        for file in fractal.tif fractal-colours.tif; do
            verdict=$("$python" -m "$validator" -q "$work/out/$file" 2>&1 && echo valid) || true
            table+="GDAL's check of $file: ${verdict:-not a valid COG}"$'\n'
        done
        break
    fi
done
printf '%s' "$table" | tee "$build/tiled_import_results.md"

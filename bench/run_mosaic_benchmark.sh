#!/usr/bin/env bash
# The tiled import and the tiled flight on a mosaic of the real elevation models that
# scripts/fetch_sample_dems.sh fetches (elev.tif, olinda_dem_utm25s.tif and the Jacksboro fault
# scarp as scripts/jacksboro_grid.sh writes it). They are small (95 x 90 to 403 x 344 samples)
# and nothing larger ships, so each is upsampled (gdalwarp, cubic) to a tile of 4096 x 4096
# Float32 samples, its heights shifted (not scaled) so that its mean is 500 m and its outer BLEND
# samples (default 512) eased to that mean, so that the tiles meet without cliffs (SEAMS=cliffs
# leaves the cliffs). The tiles are laid side by side in a grid of SIDE/4096 a side (the models
# in turn along the rows and the columns; MODELS, the fetched files' names, default
# "olinda_dem_utm25s.tif elev.tif jacksboro.asc", chooses them) as GeoTIFFs of their own, each
# with its own georeference in one invented frame: WGS 84 / UTM zone 33N, 5 m between samples,
# the grid's north-west corner at 400000 E, 5200000 N. gdalbuildvrt joins them into one VRT of
# SIDE x SIDE samples, the import's input.
# Then, RUNS times in turn (default 2), gdal_translate writes a COG of the same VRT with the
# tiled import benchmark's options (bench/run_tiled_import_benchmark.sh) and veltra-import its
# default tiled scene of it, each into an empty folder under /usr/bin/time -v: wall time, peak
# resident memory and the ratio of each pair. Last, bench/tiled_flight_bench flies over the
# imported scene as bench/run_tiled_benchmark.sh flies (LP_NUM_THREADS 4 unless set,
# FLIGHT_SECONDS long, default 10). The mosaic and every output are removed at the end
# (VELTRA_MOSAIC_KEEP=1 keeps them); the fetched models stay. Results go to
# build/bench/mosaic_results_SIDE.md as well.
# Usage: bench/run_mosaic_benchmark.sh [SIDE]      (SIDE a multiple of 4096, default 16384)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/gdal_cog_peer.sh
source bench/gdal_cog_peer.sh

side=${1:-16384}
runs=${RUNS:-2}
tile=4096
spacing=5
if [ $((side % tile)) -ne 0 ] || [ "$side" -lt $((2 * tile)) ]; then
    echo "run_mosaic_benchmark.sh: SIDE must be a multiple of $tile, at least $((2 * tile))" >&2
    exit 2
fi
grid=$((side / tile))
build=build/bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target veltra-import tiled_flight_bench make_large_dem >/dev/null

samples=$build/mosaic_samples
work=$build/mosaic_$side
cleanup() {
    [ "${VELTRA_MOSAIC_KEEP:-0}" = 1 ] || rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$work" && mkdir -p "$work/tiles"
scripts/fetch_sample_dems.sh "$samples"
[ -s "$samples/jacksboro.asc" ] ||
    scripts/jacksboro_grid.sh "$samples/jacksboro_fault_dem.npz" "$samples/jacksboro.asc"
read -r -a models <<<"${MODELS:-olinda_dem_utm25s.tif elev.tif jacksboro.asc}"

# Each model once upsampled to a tile of raw samples (gdalwarp's cubic leaves elev.tif's nodata
# out of the kernel, where gdal_translate's mixes it in), its heights shifted so that its mean is
# 500 m and, unless SEAMS=cliffs, its outer BLEND samples (default 512) on every side eased to
# that mean (smoothstep of the distance to the edge), so that neighbouring tiles meet at the
# same height instead of at a cliff as high as the models' difference.
blend=${BLEND:-512}
[ "${SEAMS:-blend}" = cliffs ] && blend=0
for m in "${!models[@]}"; do
    gdalwarp -q -of ENVI -ot Float32 -r cubic -ts $tile $tile -dstnodata -32768 \
        "$samples/${models[$m]}" "$work/model_$m.raw"
    mean=$(GDAL_PAM_ENABLED=NO gdalinfo -stats "$work/model_$m.raw" |
        sed -n 's/.*STATISTICS_MEAN=//p' | head -n 1)
    python3 - "$work/model_$m.raw" $tile "$mean" "$blend" <<'PYTHON'
import array, sys
path, side, mean, blend = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
def ease(distance):
    t = min(1.0, (distance + 0.5) / blend) if blend > 0 else 1.0
    return t * t * (3 - 2 * t)
weights = [ease(min(i, side - 1 - i)) for i in range(side)]
samples = array.array("f")
with open(path, "rb") as raw:
    samples.fromfile(raw, side * side)
for y in range(side):
    row = samples[y * side:(y + 1) * side]
    wy = weights[y]
    samples[y * side:(y + 1) * side] = array.array("f", (
        v if v == -32768 else 500 + (v - mean) * wy * wx for v, wx in zip(row, weights)))
with open(path, "wb") as raw:
    samples.tofile(raw)
PYTHON
done

# The grid: tile (column, row) holds model (column + row) mod the models' count, placed in the
# frame, so that the flight along the diagonal crosses every model in turn.
width_m=$((tile * spacing))
for row in $(seq 0 $((grid - 1))); do
    for column in $(seq 0 $((grid - 1))); do
        west=$((400000 + column * width_m))
        north=$((5200000 - row * width_m))
        m=$(((column + row) % ${#models[@]}))
        # Nodata -32768 (elev.tif's own; the others have none): every source of the VRT says
        # the same.
        gdal_translate -q -a_srs EPSG:32633 -a_nodata -32768 \
            -a_ullr "$west" "$north" $((west + width_m)) $((north - width_m)) \
            "$work/model_$m.raw" "$work/tiles/tile_${row}_$column.tif"
    done
done
rm -f "$work"/model_*
mosaic=$work/mosaic.vrt
gdalbuildvrt -q "$mosaic" "$work"/tiles/tile_*.tif
gdalinfo "$mosaic" | grep -E '^Size is|^Pixel Size'
cat "$work"/tiles/*.tif >/dev/null

# Runs a command once into an empty output folder; prints "seconds peak-KiB".
run_once() {
    rm -rf "$work/out" && mkdir -p "$work/out"
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt" ||
        { cat "$work/err.txt" "$work/time.txt" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0
                    for (i = 1; i <= n; i++) s = s * 60 + t[i] }
                /Maximum resident set size/ { kib = $2 }
                END { printf "%.2f %d\n", s, kib }' "$work/time.txt"
}

run_import() {
    run_once "$build/tools/import/veltra-import" "$mosaic" --output "$work/out" --name mosaic
}

run_gdal() {
    run_once "${gdal_cog_peer[@]}" "$mosaic" "$work/out/gdal.tif"
}

rows=""
for run in $(seq "$runs"); do
    gdal=$(run_gdal)
    import=$(run_import)
    read -r gdal_s gdal_kib <<<"$gdal"
    read -r import_s import_kib <<<"$import"
    ratio=$(awk -v a="$import_s" -v b="$gdal_s" 'BEGIN { printf "%.2f", a / b }')
    rows+="| $run | $import_s | $gdal_s | $ratio | $((import_kib / 1024)) | $((gdal_kib / 1024)) |"$'\n'
done

fly() {
    LP_NUM_THREADS=${LP_NUM_THREADS:-4} "$build/bench/tiled_flight_bench" "$1.tif" \
        "$1-colours.tif" "${FLIGHT_SECONDS:-10}"
}
flight=$(fly "$work/out/mosaic")
# The same flight over make_large_dem's fractal of the same side, imported alike, unless
# FRACTAL=0: the generated relief the other tiled benchmarks fly over, in the same run.
fractal_flight=""
if [ "${FRACTAL:-1}" = 1 ]; then
    rm -rf "$work/tiles" "$work/out"
    "$build/bench/make_large_dem" "$work/fractal.tif" "$side" fractal
    "$build/tools/import/veltra-import" "$work/fractal.tif" --output "$work/out" --name fractal \
        >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; exit 1; }
    rm "$work/fractal.tif"
    fractal_flight="
Flight over make_large_dem's fractal of the same side, imported alike:

$(fly "$work/out/fractal")
"
fi

table="A mosaic of ${models[*]}, ${side} x ${side} samples in $((grid * grid)) GeoTIFF tiles of a VRT ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))

| pair | veltra-import s | gdal_translate -of COG s | ratio | import peak MiB | GDAL peak MiB |
|---|---|---|---|---|---|
$rows
Flight over the imported scene (LP_NUM_THREADS=${LP_NUM_THREADS:-4}):

$flight
$fractal_flight"
printf '%s' "$table" | tee "$build/mosaic_results_$side.md"

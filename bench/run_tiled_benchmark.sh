#!/usr/bin/env bash
# The tiled scene's flight benchmark (bench/tiled_flight_bench.cpp) on maps of SIDE x SIDE
# samples for each SIDE given (default 8192 16384): each made by make_large_dem, turned into the
# tiled scene's heights (UInt16, height x 256) and colours (a colour ramp of the heights) by GDAL's
# COG driver, kept in build/bench/tiled_maps. Release build in build/bench; needs no display.
set -euo pipefail
cd "$(dirname "$0")/.."
sides=("$@")
[ ${#sides[@]} -gt 0 ] || sides=(8192 16384)
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target tiled_flight_bench make_large_dem >/dev/null
maps=build/bench/tiled_maps
mkdir -p "$maps"
printf '0 40 90 40\n1000 120 160 60\n2000 170 140 100\n3000 250 250 250\n' >"$maps/ramp.txt"
cog=(-of COG -co BLOCKSIZE=256 -co RESAMPLING=AVERAGE -co NUM_THREADS=ALL_CPUS)
for side in "${sides[@]}"; do
    dem="$maps/dem_$side.tif"
    heights="$maps/heights_$side.tif"
    colours="$maps/colours_$side.tif"
    [ -f "$dem" ] || build/bench/bench/make_large_dem "$dem" "$side"
    [ -f "$heights" ] || gdal_translate -q "${cog[@]}" -co COMPRESS=DEFLATE -co PREDICTOR=YES \
        -ot UInt16 -scale 0 3000 0 65280 -a_nodata 65535 "$dem" "$heights"
    if [ ! -f "$colours" ]; then
        gdaldem color-relief -q "$dem" "$maps/ramp.txt" "$maps/relief_$side.tif"
        gdal_translate -q "${cog[@]}" -co COMPRESS=JPEG -co QUALITY=90 \
            "$maps/relief_$side.tif" "$colours"
        rm "$maps/relief_$side.tif"
    fi
    echo "== $side x $side"
    LP_NUM_THREADS=${LP_NUM_THREADS:-4} build/bench/bench/tiled_flight_bench "$heights" "$colours" 10
done

#!/usr/bin/env bash
# The tiled scene's flight benchmark (bench/tiled_flight_bench.cpp) on maps of SIDE x SIDE
# samples for each SIDE given (default 8192 16384 32768). Each map is made by make_large_dem and
# turned into the tiled scene's heights and colours (a colour ramp of the heights) by GDAL's COG
# driver, kept in build/bench/tiled_maps. The heights are UInt16 samples of 1/256 of a unit with
# the map's lowest height at 0 and its highest at 255 units, as veltra-import's auto vertical
# scale does for a relief of a few kilometres over so wide a map. The maps are named by KINDS
# (default "fractal"): "fractal" is rough relief with a 1/f^2 spectrum, like real terrain;
# "harsh" is make_large_dem's sum of waves, whose 25 m waves every 26 samples are far rougher at
# fine scales than real terrain and so draw many more triangles at the same error.
# LP_NUM_THREADS is llvmpipe's rasterising threads: the viewer runs with llvmpipe's default (one
# a core); the benchmark uses 4 unless told, so that figures from a shared machine with other
# work on its cores stay comparable. FLIGHT_SECONDS (default 10) is the flight's length.
# Release build in build/bench; needs no display. MAPS_ONLY=1 makes the maps and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
sides=("$@")
[ ${#sides[@]} -gt 0 ] || sides=(8192 16384 32768)
read -r -a kinds <<<"${KINDS:-fractal}"
cmake --preset bench >/dev/null
cmake --build --preset bench -j3 --target tiled_flight_bench make_large_dem >/dev/null
maps=build/bench/tiled_maps
mkdir -p "$maps"
printf '0 40 90 40\n1000 120 160 60\n2000 170 140 100\n3000 250 250 250\n' >"$maps/ramp.txt"
cog=(-of COG -co BLOCKSIZE=256 -co RESAMPLING=AVERAGE -co NUM_THREADS=ALL_CPUS)
for kind in "${kinds[@]}"; do
    case "$kind" in
    fractal) relief=fractal ;;
    harsh) relief="" ;;
    *) echo "run_tiled_benchmark.sh: unknown kind of map '$kind' (fractal or harsh)" >&2; exit 1 ;;
    esac
    for side in "${sides[@]}"; do
        dem="$maps/dem_${kind}_$side.tif"
        heights="$maps/heights_${kind}_$side.tif"
        colours="$maps/colours_${kind}_$side.tif"
        [ -f "$dem" ] || build/bench/bench/make_large_dem "$dem" "$side" $relief
        if [ ! -f "$heights" ]; then
            range=$(gdalinfo -mm "$dem" | sed -n 's/.*Computed Min\/Max=\([^,]*\),\(.*\)/\1 \2/p')
            read -r lowest highest <<<"$range"
            gdal_translate -q "${cog[@]}" -co COMPRESS=DEFLATE -co PREDICTOR=YES -ot UInt16 \
                -scale "$lowest" "$highest" 0 65280 -a_nodata 65535 "$dem" "$heights"
        fi
        if [ ! -f "$colours" ]; then
            gdaldem color-relief -q "$dem" "$maps/ramp.txt" "$maps/relief_${kind}_$side.tif"
            gdal_translate -q "${cog[@]}" -co COMPRESS=JPEG -co QUALITY=90 \
                "$maps/relief_${kind}_$side.tif" "$colours"
            rm "$maps/relief_${kind}_$side.tif"
        fi
        [ "${MAPS_ONLY:-0}" = 1 ] && continue
        echo "== $kind $side x $side (LP_NUM_THREADS=${LP_NUM_THREADS:-4}; $(uptime | sed 's/.*load/load/'))"
        LP_NUM_THREADS=${LP_NUM_THREADS:-4} build/bench/bench/tiled_flight_bench "$heights" \
            "$colours" "${FLIGHT_SECONDS:-10}"
    done
done

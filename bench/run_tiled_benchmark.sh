#!/usr/bin/env bash
# The tiled scene's flight benchmark (bench/tiled_flight_bench.cpp) on maps of SIDE x SIDE
# samples for each SIDE given (default 8192 16384 32768). Each map is made by make_large_dem and
# turned into the tiled scene's heights and colours (a colour ramp of the heights) by GDAL's COG
# driver, kept in build/bench/tiled_maps. The heights are UInt16 samples of 1/256 of a unit. The
# maps are named by KINDS (default "fractal"): "fractal" is relief as rough as mountains (about
# 7 m between neighbouring samples, 70 m between samples 480 m apart, some 2200 m from lowest to
# highest), one terrain at every side, at the true scale (veltra-import --vertical true: a unit
# is a 30 m sample, so a metre is 1/30 of a unit, the map's lowest height at 0), the same scale
# at every side; "harsh" is make_large_dem's sum of waves, whose 25 m waves every 26 samples are far
# rougher at fine scales than real terrain and so draw many more triangles at the same error,
# its lowest height at 0 and its highest at 255 units as the importer's auto vertical scale sets
# it (the waves span the same 12 to about 2780 m at every side, so that too is one scale).
# LP_NUM_THREADS is llvmpipe's rasterising threads: the viewer runs with llvmpipe's default (one
# a core); the benchmark uses 4 unless told ("default" for llvmpipe's own), so that figures
# from a shared machine with other work on its cores stay comparable. FLIGHT_SECONDS (default
# 10) is the flight's time; FLIGHT_LENGTH, when set, its length along the diagonal in samples
# (6951 is the 8192 map's 60%: every side flown over the same ground).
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
            # 255 units (65280 samples) are 255 x 30 m at the true scale.
            if [ "$kind" = fractal ]; then
                highest=$(awk -v low="$lowest" 'BEGIN { print low + 255 * 30 }')
            fi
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
        threads=${LP_NUM_THREADS:-4}
        echo "== $kind $side x $side (LP_NUM_THREADS=$threads; $(uptime | sed 's/.*load/load/'))"
        flight=(build/bench/bench/tiled_flight_bench "$heights" "$colours" "${FLIGHT_SECONDS:-10}")
        [ -z "${FLIGHT_LENGTH:-}" ] || flight+=("$FLIGHT_LENGTH")
        if [ "$threads" = default ]; then
            env -u LP_NUM_THREADS "${flight[@]}"
        else
            LP_NUM_THREADS=$threads "${flight[@]}"
        fi
    done
done

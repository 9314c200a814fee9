#!/usr/bin/env bash
# GDAL's own tools making what veltra-import makes with --patches 511 --texture-size 2048, on
# every core: one read of the input averaged to the heightmap's 1023 x 1023 grid, then the
# texture from that small grid (bilinear to 2048 x 2048, a multidirectional hillshade and a
# colour relief, those two at the same time). HEIGHTS names the tool of the first step:
#   warp       gdalwarp -multi -wo NUM_THREADS=ALL_CPUS -wm 2048 -r average
#   translate  gdal_translate -r average
# both with GDAL_NUM_THREADS=ALL_CPUS (decoding on every core) and a 2 GiB block cache.
# Usage: bench/gdal_import_chain.sh HEIGHTS INPUT COLOURS OUTPUT_FOLDER
set -euo pipefail

heights=$1 input=$2 colours=$3 out=$4
mkdir -p "$out"
export GDAL_NUM_THREADS=ALL_CPUS GDAL_CACHEMAX=2048
case $heights in
warp)
    gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS -wm 2048 -r average -ts 1023 1023 \
        "$input" "$out/heights.tif"
    ;;
translate)
    gdal_translate -q -r average -outsize 1023 1023 "$input" "$out/heights.tif"
    ;;
*)
    echo "gdal_import_chain.sh: no such first step: $heights" >&2
    exit 2
    ;;
esac
gdal_translate -q -r bilinear -outsize 2048 2048 "$out/heights.tif" "$out/dem2048.tif"
gdaldem hillshade -q -multidirectional "$out/dem2048.tif" "$out/shade.tif" &
gdaldem color-relief -q "$out/dem2048.tif" "$colours" "$out/relief.tif" &
# Both must succeed: wait for each by its own id.
status=0
for job in $(jobs -p); do
    wait "$job" || status=1
done
exit "$status"

#!/usr/bin/env bash
# Makes the README's pictures of the real sample elevation models: each model is imported with
# veltra-import into a scene folder of its own and shown by the viewer at the scene's start
# view, whose window is saved as OUT/NAME.png, made 480 x 360 in 256 colours so that each
# stays well under 100 KB. The pictures are kept in the tree, in docs/screenshots beside the
# README that shows them: run this again when the viewer's picture of them changes.
# The models come from Debian packages through scripts/fetch_sample_dems.sh; the Jacksboro
# fault scarp (a NumPy archive) is first written as an Esri ASCII grid in degrees by
# scripts/jacksboro_grid.sh.
# Usage: scripts/sample_screenshots.sh [BUILD_DIR] [OUT]
#        (BUILD_DIR defaults to build/release, the release preset's, OUT to docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
out=${2:-docs/screenshots}
if [ ! -x "$build/app/veltra" ] || [ ! -x "$build/tools/import/veltra-import" ]; then
    cmake --preset release -B "$build" >/dev/null
    cmake --build "$build" -j "$(nproc)" --target veltra veltra-import scene_data
fi
dems="$build/sample_dems"
scripts/fetch_sample_dems.sh "$dems"
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scripts/jacksboro_grid.sh "$dems/jacksboro_fault_dem.npz" "$work/jacksboro_fault_dem.asc"

viewer=$(readlink -f "$build/app/veltra")
for input in "$dems/elev.tif" "$dems/olinda_dem_utm25s.tif" "$work/jacksboro_fault_dem.asc"; do
    name=$(basename "${input%.*}")
    "$build/tools/import/veltra-import" "$input" --output "$work/$name" >/dev/null
    scripts/with_display.sh scripts/show_headless.sh "$viewer" "$work/$name" "$out/$name.png" \
        "$name.scene"
    # Without dithering, the flat sky and the text stay clean and the file small.
    convert "$out/$name.png" -resize 480x360 -strip -dither None -colors 256 "PNG8:$out/$name.png"
done

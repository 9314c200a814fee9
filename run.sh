#!/usr/bin/env bash
# Builds the viewer in Release, makes the shipped scene and starts the viewer on it.
# Arguments are passed to the viewer (a scene description file, for instance). When they name
# an existing file, the viewer starts in that file's folder, so that the names in it are found
# beside it; otherwise it starts in the data folder.
# `./run.sh import FILE [veltra-import options]` first imports the elevation model FILE into the
# data folder with veltra-import (built beside the viewer) and starts the viewer on the new scene.
# With no display, the viewer runs under a virtual one for a few seconds; a screenshot of its
# window is saved and the window is closed as a user would close it.
# `./run.sh windows [ARGS]` builds the Windows program (MinGW-w64), its zip and its installer
# (NSIS) instead, prints their paths and starts veltra.exe from the unpacked zip under Wine,
# headless as above when there is no display; it says so before each slow step.
# The builds are the release and windows presets of CMakePresets.json.
# VELTRA_VIEWER names a viewer built already, which is then used without building (for tests).
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"

if [ "${1:-}" = windows ]; then
    shift
    scripts/install_packages.sh windows
    # The scene is made by the generator built for this machine.
    cmake --preset release >/dev/null
    cmake --build --preset release --target scene_data -j "$(nproc)"
    # The viewer reads tiled scenes with libtiff built for Windows (or taken from its cache).
    tiff=$(scripts/windows_tiff.sh)
    # veltra-import.exe goes into the zip where GDAL for Windows can be built (or is in its
    # cache): scripts/windows_gdal.sh says why not otherwise.
    if gdal=$(scripts/windows_gdal.sh); then
        cmake --preset windows -DVELTRA_WINDOWS_TIFF_PREFIX="$tiff" \
            -DVELTRA_WINDOWS_GDAL_PREFIX="$gdal" >/dev/null
    else
        echo "The zip is made without veltra-import.exe" >&2
        cmake --preset windows -DVELTRA_WINDOWS_TIFF_PREFIX="$tiff" \
            -DVELTRA_WINDOWS_GDAL_PREFIX= >/dev/null
    fi
    cmake --build --preset windows -j "$(nproc)"
    (cd build/windows && rm -f Veltra-*-win64.zip Veltra-*-win64-setup.exe &&
        cpack -G ZIP >/dev/null)
    zip=$(ls "$(pwd)"/build/windows/Veltra-*-win64.zip)
    echo "The Windows program is in $zip"
    echo "Making its installer (a few seconds)"
    (cd build/windows && cpack -G NSIS >/dev/null)
    echo "Its installer is $(ls "$(pwd)"/build/windows/Veltra-*-win64-setup.exe)"
    unpacked=$(pwd)/build/windows/unpacked
    rm -rf "$unpacked" && mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "$zip")
    folder=$(ls -d "$unpacked"/Veltra-*-win64)
    export WINEPREFIX=$(pwd)/build/windows/wine-prefix
    if [ -f "$WINEPREFIX/system.reg" ]; then
        echo "Starting Wine in $WINEPREFIX"
    else
        echo "Making the Wine prefix $WINEPREFIX (about half a minute, once)"
    fi
    trap 'scripts/wine_prefix.sh end "$WINEPREFIX"' EXIT
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        scripts/wine_prefix.sh make "$WINEPREFIX"
        launcher=$(pwd)/scripts/wine_run.sh
        (cd "$folder" && "$launcher" "$folder/veltra.exe" "$@")
        exit
    fi
    # The prefix's Wine server and desktop start on the virtual display, where the program's
    # window is made; Wine's own processes keep the display open: they end before it does.
    scripts/with_display.sh bash -c 'status=0
        scripts/wine_prefix.sh make "$WINEPREFIX" && "$@" || status=$?
        scripts/wine_prefix.sh end "$WINEPREFIX"; exit $status' run \
        scripts/show_headless.sh "$(pwd)/scripts/wine_run.sh" "$folder" \
        "$(pwd)/build/windows/screenshot.png" "$folder/veltra.exe" "$@"
    exit
fi

if [ -n "${VELTRA_VIEWER:-}" ]; then
    viewer=$(realpath "$VELTRA_VIEWER")
else
    scripts/install_packages.sh run
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$(nproc)"
    viewer=$(pwd)/build/release/app/veltra
fi
build=$(dirname "$(dirname "$viewer")")

folder=$build/data
if [ "${1:-}" = import ]; then
    shift
    if [ $# -lt 1 ]; then
        echo "Usage: ./run.sh import FILE [veltra-import options]" >&2
        exit 1
    fi
    for argument in "$@"; do
        if [ "$argument" = --output ]; then
            echo "./run.sh import writes into $folder; run veltra-import itself for --output" >&2
            exit 1
        fi
    done
    # Relative paths in FILE and the options are the caller's. The tool names the scene it
    # wrote on standard output; its summary goes to standard error, which the user sees.
    scene=$(cd "$caller" && "$build/tools/import/veltra-import" "$@" --output "$folder" \
        --print-scene)
    if [ ! -f "$scene" ]; then
        # --help: the usage, and no scene to show.
        echo "$scene"
        exit 0
    fi
    set -- "$scene"
fi
arguments=("$@")
# The viewer takes its whole command line as the scene file's path.
scene="$*"
if [ $# -gt 0 ]; then
    [[ $scene = /* ]] || scene="$caller/$scene"
    if [ -f "$scene" ]; then
        scene=$(realpath "$scene")
        folder=$(dirname "$scene")
        arguments=("$scene")
    fi
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$folder"
    exec "$viewer" "${arguments[@]}"
fi

scripts/with_display.sh scripts/show_headless.sh "$viewer" "$folder" "$build/screenshot.png" \
    "${arguments[@]}"

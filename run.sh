#!/usr/bin/env bash
# Builds the viewer in Release, makes the shipped scene and starts the viewer on it.
# Arguments are passed to the viewer (a scene description file, for instance). When they name
# an existing file, the viewer starts in that file's folder, so that the names in it are found
# beside it; otherwise it starts in the data folder.
# `./run.sh import FILE [veltra-import options]` first imports the elevation model FILE into the
# data folder with veltra-import (built beside the viewer) and starts the viewer on the new scene.
# With no display, the viewer runs under a virtual one for a few seconds; a screenshot of its
# window is saved and the window is closed as a user would close it.
# VELTRA_VIEWER names a viewer built already, which is then used without building (for tests).
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"

if [ -n "${VELTRA_VIEWER:-}" ]; then
    viewer=$(realpath "$VELTRA_VIEWER")
else
    scripts/install_packages.sh run
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF >/dev/null
    cmake --build build/release -j "$(nproc)"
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
    # Relative paths in FILE and the options are the caller's.
    summary=$(cd "$caller" && "$build/tools/import/veltra-import" "$@" --output "$folder")
    echo "$summary"
    set -- "$folder/$(sed -n 's/^View it: .* veltra \(.*\)$/\1/p' <<<"$summary")"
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

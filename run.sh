#!/usr/bin/env bash
# Builds the viewer in Release, makes the shipped scene and starts the viewer on it.
# Arguments are passed to the viewer (a scene description file, for instance).
# `./run.sh import FILE [veltra-import options]` first imports the elevation model FILE into the
# data folder with veltra-import and starts the viewer on the new scene.
# With no display, the viewer runs under a virtual one for a few seconds; a screenshot of its
# window is saved and the window is closed as a user would close it.
# VELTRA_PREBUILT=FOLDER runs the programs already built in FOLDER (app/veltra,
# tools/import/veltra-import, data/) instead of building; the tests use it.
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"

build=${VELTRA_PREBUILT:-build/release}
if [ -z "${VELTRA_PREBUILT:-}" ]; then
    scripts/install_packages.sh run
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF >/dev/null
    cmake --build build/release -j "$(nproc)"
fi
build=$(cd "$build" && pwd)

data=$build/data
viewer=$build/app/veltra

if [ "${1:-}" = import ]; then
    shift
    if [ $# -lt 1 ]; then
        echo "Usage: ./run.sh import FILE [veltra-import options]" >&2
        exit 1
    fi
    for argument in "$@"; do
        if [ "$argument" = --output ]; then
            echo "./run.sh import writes into $data; run veltra-import itself for --output" >&2
            exit 1
        fi
    done
    # Relative paths in FILE and the options are the caller's.
    summary=$(cd "$caller" && "$build/tools/import/veltra-import" "$@" --output "$data")
    echo "$summary"
    scene=$(sed -n 's/^View it: .* veltra \(.*\)$/\1/p' <<<"$summary")
    set -- "$scene"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$data"
    exec "$viewer" "$@"
fi

screenshot=$build/screenshot.png
scripts/with_display.sh scripts/show_headless.sh "$viewer" "$data" "$screenshot" "$@"
echo "The viewer ran headless; its window is in $screenshot"

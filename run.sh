#!/usr/bin/env bash
# Builds the viewer in Release, makes the shipped scene and starts the viewer on it.
# Arguments are passed to the viewer (a scene description file, for instance).
# With no display, the viewer runs under a virtual one for a few seconds; a screenshot of its
# window is saved and the window is closed as a user would close it.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_packages.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DVELTRA_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

data=build/release/data
viewer=$(pwd)/build/release/app/veltra

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    cd "$data"
    exec "$viewer" "$@"
fi

screenshot=$(pwd)/build/release/screenshot.png
scripts/with_display.sh scripts/show_headless.sh "$viewer" "$data" "$screenshot" "$@"
echo "The viewer ran headless; its window is in $screenshot"

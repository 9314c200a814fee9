#!/usr/bin/env bash
# The long soak: builds the viewer in Release and flies it about for SECONDS (default 600)
# under scripted mouse, key and window-size input, checking that its resident memory stays
# flat, that it keeps drawing and that it closes with exit code 0. Runs under a virtual
# display when there is none, then flies the tile store over a tiled scene's files as long.
# (./test.sh runs a one-minute soak of the sanitized build.)
# Usage: tests/soak/run_soak.sh [SECONDS]
# The build folder is build/soak (the soak preset of CMakePresets.json), or VELTRA_SOAK_BUILD
# when that is set.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-600}
build=${VELTRA_SOAK_BUILD:-build/soak}

cmake --preset soak -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target soak_tests tile_store_soak_tests
VELTRA_SOAK_SECONDS=$seconds scripts/with_display.sh "$build/tests/soak/soak_tests" \
    --gtest_filter='ViewerSoak.*'
VELTRA_SOAK_SECONDS=$seconds "$build/tests/soak/tile_store_soak_tests"

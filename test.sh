#!/usr/bin/env bash
# Builds the viewer and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, the end-to-end tests and the one-minute soak under a virtual display when there
# is no display. Before that it fuzzes every reader of outside input for half a minute (clang
# build in build/fuzz); a crash found there fails the run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_packages.sh test
fuzz/run_fuzzers.sh 30
# The test preset of CMakePresets.json: build/test, with the Windows build beside it.
cmake --preset test >/dev/null
cmake --build --preset test -j "$(nproc)"
# Every test has a timeout: those that start programs set their own, the rest take the preset's.
scripts/with_display.sh ctest --preset test -j "$(nproc)"

#!/usr/bin/env bash
# Builds the viewer and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, the end-to-end tests and the one-minute soak under a virtual display when there
# is no display. Before that it fuzzes every reader of outside input for half a minute (clang
# build in build/fuzz); a crash found there fails the run.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_packages.sh test
fuzz/run_fuzzers.sh 30
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVELTRA_SANITIZE=ON >/dev/null
cmake --build build/test -j "$(nproc)"
# Every test has a timeout: those that start programs set their own, the rest take this one.
scripts/with_display.sh ctest --test-dir build/test --output-on-failure -j "$(nproc)" --timeout 300

#!/usr/bin/env bash
# Builds the viewer and its tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, the end-to-end tests under a virtual display when there is no display.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install_packages.sh test
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DVELTRA_SANITIZE=ON >/dev/null
cmake --build build/test -j "$(nproc)"
scripts/with_display.sh ctest --test-dir build/test --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Builds the program in Release in its own folder and makes the Debian package there, in
# BUILD/package: what a user installs, without the sanitizers of the build under test.
# Usage: make_release_package.sh SOURCE BUILD
set -euo pipefail
source=$1 build=$2

# The release preset of CMakePresets.json, as ./run.sh builds it, in BUILD.
(cd "$source" && cmake --preset release -B "$build")
cmake --build "$build" -j 8
rm -rf "$build/package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"

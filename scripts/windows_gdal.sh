#!/usr/bin/env bash
# Builds GDAL for Windows (static, MinGW-w64) from Debian's own source packages of the GDAL,
# PROJ and SQLite that the Linux importer links, so that veltra-import.exe reads and resamples
# as veltra-import does. The build goes into a cache outside the clone, one folder per set of
# package versions and of this script's and the toolchain's contents; a finished folder is
# reused at once. Prints the folder (the install prefix) as its last line.
#
# Usage: scripts/windows_gdal.sh
#   VELTRA_WINDOWS_GDAL_CACHE   the cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/veltra/windows-gdal)
#   VELTRA_WINDOWS_GDAL_JOBS    parallel compile jobs (default: the cores this process may use)
#
# The sources come from `apt-get source`, which needs deb-src lines for the machine's suites:
# as root the script adds them (beside the deb lines, same suites) when they are missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
cache_root="${VELTRA_WINDOWS_GDAL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltra/windows-gdal}"
jobs="${VELTRA_WINDOWS_GDAL_JOBS:-$(nproc)}"
host=x86_64-w64-mingw32

say() { echo "windows_gdal: $*" >&2; }

# Runs a step with its output in a log of the build, shown (its end) only when the step fails.
logged() {
    local log="$work/$1.log"
    shift
    "$@" >"$log" 2>&1 || {
        tail -n 60 "$log" >&2
        say "failed: $*"
        exit 1
    }
}

# The source version of the Linux development package, so that both importers use one GDAL.
source_version() {
    dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
        say "$1 is not installed (scripts/install_packages.sh installs it)"
        exit 1
    }
}
gdal_version="$(source_version libgdal-dev)"
proj_version="$(source_version libproj-dev)"
sqlite_version="$(source_version libsqlite3-dev)"
recipe="$(cat "$0" "$toolchain" | sha256sum | cut -c1-12)"
key="gdal-${gdal_version}_proj-${proj_version}_sqlite-${sqlite_version}_${recipe}"
prefix="$cache_root/$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi
# One build of a key at a time: a second caller waits for the first and then reuses its work.
mkdir -p "$cache_root"
exec 9>"$cache_root/$key.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

for tool in dpkg-source tclsh sqlite3 cmake make "$host-gcc-posix" "$host-g++-posix"; do
    command -v "$tool" >/dev/null || {
        say "$tool is missing (scripts/install_packages.sh windows installs it)"
        exit 1
    }
done

# A deb-src entry for each deb entry of the Debian archive, when none is there yet.
ensure_source_lines() {
    if apt-get source --print-uris "gdal=$gdal_version" 2>/dev/null | grep -q "\.dsc"; then
        return
    fi
    if [ "$(id -u)" -ne 0 ]; then
        say "apt-get source finds no GDAL source: add deb-src lines for $(. /etc/os-release &&
            echo "$VERSION_CODENAME") to /etc/apt/sources.list.d (as root this script does)"
        exit 1
    fi
    local list=/etc/apt/sources.list.d/veltra-deb-src.sources
    say "adding the Debian source archive to apt ($list)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -n '/^Types:.*deb/,/^$/p' /etc/apt/sources.list.d/debian.sources |
            sed 's/^Types:.*/Types: deb-src/' >"$list"
    else
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            >/etc/apt/sources.list.d/veltra-deb-src.list
    fi
    apt-get update -qq
}

# The build's own folders go when it ends; an unfinished prefix is made again from scratch.
work="$cache_root/$key.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/src"
trap 'rm -rf "$work"' EXIT

ensure_source_lines
say "Fetching the sources of GDAL $gdal_version, PROJ $proj_version and SQLite $sqlite_version..."
fetch_sources() {
    cd "$work/src"
    apt-get source --download-only "gdal=$gdal_version" "proj=$proj_version" \
        "sqlite3=$sqlite_version"
    for dsc in *.dsc; do
        dpkg-source --no-check -x "$dsc"
    done
}
logged sources fetch_sources
gdal_src="$(echo "$work"/src/gdal-*/)"
proj_src="$(echo "$work"/src/proj-*/)"
sqlite_src="$(echo "$work"/src/sqlite3-*/)"
stage="$prefix"
release_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
    "-DCMAKE_INSTALL_PREFIX=$stage" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)

say "Building SQLite for Windows (about 1 minute, once)..."
# The amalgamation (sqlite3.c) is generated on this machine, then compiled for Windows.
mkdir -p "$work/sqlite" "$stage/lib" "$stage/include"
configure_sqlite() {
    cd "$work/sqlite"
    "$sqlite_src/configure" --disable-tcl
}
logged sqlite-configure configure_sqlite
logged sqlite-amalgamation make -C "$work/sqlite" sqlite3.c
logged sqlite-build "$host-gcc-posix" -O2 -DNDEBUG -DSQLITE_THREADSAFE=1 \
    -DSQLITE_OMIT_LOAD_EXTENSION -c "$work/sqlite/sqlite3.c" -o "$work/sqlite/sqlite3.o"
logged sqlite-archive "$host-ar" rcs "$stage/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
cp "$work/sqlite/sqlite3.h" "$work/sqlite/sqlite3ext.h" "$stage/include/"

say "Building PROJ for Windows (about 4 minutes on two cores, once)..."
logged proj-configure cmake -S "$proj_src" -B "$work/proj" -Wno-dev "${release_flags[@]}" \
    -DENABLE_TIFF=OFF -DENABLE_CURL=OFF -DBUILD_APPS=OFF \
    "-DSQLITE3_INCLUDE_DIR=$stage/include" "-DSQLITE3_LIBRARY=$stage/lib/libsqlite3.a" \
    "-DEXE_SQLITE3=$(command -v sqlite3)"
logged proj-build cmake --build "$work/proj" -j"$jobs"
logged proj-install cmake --install "$work/proj"

say "Building GDAL for Windows (about 5 minutes on two cores, once)..."
gdal_drivers=()
for driver in AAIGRID SRTMHGT USGSDEM XYZ PNG JPEG; do
    gdal_drivers+=("-DGDAL_ENABLE_DRIVER_$driver=ON")
done
logged gdal-configure cmake -S "$gdal_src" -B "$work/gdal" -Wno-dev "${release_flags[@]}" \
    -DGDAL_USE_EXTERNAL_LIBS=OFF -DGDAL_USE_INTERNAL_LIBS=OFF \
    -DGDAL_USE_TIFF_INTERNAL=ON -DGDAL_USE_GEOTIFF_INTERNAL=ON -DGDAL_USE_PNG_INTERNAL=ON \
    -DGDAL_USE_ZLIB_INTERNAL=ON -DGDAL_USE_JPEG_INTERNAL=ON -DGDAL_USE_JSONC_INTERNAL=ON \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF "${gdal_drivers[@]}" \
    -DBUILD_APPS=OFF -DBUILD_PYTHON_BINDINGS=OFF -DENABLE_IPO=OFF \
    "-DPROJ_INCLUDE_DIR=$stage/include" "-DPROJ_LIBRARY_RELEASE=$stage/lib/libproj.a"
logged gdal-build cmake --build "$work/gdal" -j"$jobs"
logged gdal-install cmake --install "$work/gdal"

touch "$prefix/.complete"
echo "$prefix"

#!/usr/bin/env bash
# Builds GDAL for Windows (static, MinGW-w64) from Debian's own source packages of the GDAL,
# PROJ and SQLite that the Linux importer links, so that veltra-import.exe reads and resamples
# as veltra-import does. GDAL's TIFF, JPEG and DEFLATE codecs are the viewer's: libtiff,
# libjpeg-turbo and zlib as scripts/windows_tiff.sh builds them, one build of them for both
# programs. The cache rules are scripts/windows_libs.sh's. Prints the folder (the install
# prefix) as its last line.
#
# Usage: scripts/windows_gdal.sh
set -euo pipefail
. "$(dirname "$0")/windows_libs.sh"

tiff="$("$libs_here/windows_tiff.sh")"
gdal_version="$(source_version libgdal-dev)"
proj_version="$(source_version libproj-dev)"
sqlite_version="$(source_version libsqlite3-dev)"
open_cached_build "gdal-${gdal_version}_proj-${proj_version}_sqlite-${sqlite_version}_$(
    echo "$tiff" | recipe_of -)"
require_tools dpkg-source tclsh sqlite3 cmake make "$host-gcc-posix" "$host-g++-posix"

say "Fetching the sources of GDAL $gdal_version, PROJ $proj_version and SQLite $sqlite_version..."
fetch_sources "gdal=$gdal_version" "proj=$proj_version" "sqlite3=$sqlite_version"
gdal_src="$(echo "$work"/src/gdal-*/)"
proj_src="$(echo "$work"/src/proj-*/)"
sqlite_src="$(echo "$work"/src/sqlite3-*/)"
stage="$prefix"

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
    -DGDAL_USE_TIFF=ON "-DTIFF_INCLUDE_DIR=$tiff/include" "-DTIFF_LIBRARY=$tiff/lib/libtiff.a" \
    -DGDAL_USE_JPEG=ON "-DJPEG_INCLUDE_DIR=$tiff/include" "-DJPEG_LIBRARY=$tiff/lib/libjpeg.a" \
    -DGDAL_USE_ZLIB=ON "-DZLIB_INCLUDE_DIR=/usr/$host/include" \
    "-DZLIB_LIBRARY=/usr/$host/lib/libz.a" \
    -DGDAL_USE_GEOTIFF_INTERNAL=ON -DGDAL_USE_PNG_INTERNAL=ON -DGDAL_USE_JSONC_INTERNAL=ON \
    -DGDAL_BUILD_OPTIONAL_DRIVERS=OFF -DOGR_BUILD_OPTIONAL_DRIVERS=OFF "${gdal_drivers[@]}" \
    -DBUILD_APPS=OFF -DBUILD_PYTHON_BINDINGS=OFF -DENABLE_IPO=OFF \
    "-DPROJ_INCLUDE_DIR=$stage/include" "-DPROJ_LIBRARY_RELEASE=$stage/lib/libproj.a"
logged gdal-build cmake --build "$work/gdal" -j"$jobs"
logged gdal-install cmake --install "$work/gdal"

close_cached_build

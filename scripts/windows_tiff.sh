#!/usr/bin/env bash
# Builds libtiff for Windows (static, MinGW-w64) from Debian's own source package of the
# libtiff that the Linux viewer links, with its DEFLATE (zlib, libz-mingw-w64-dev, the zlib the
# Windows viewer's PNG writer links) and JPEG codecs (libjpeg-turbo, from Debian's source
# package of the Linux one), so that veltra.exe reads a tiled scene's files as veltra does;
# GDAL for Windows (scripts/windows_gdal.sh) is built on the same libraries. The cache rules
# are scripts/windows_libs.sh's. Prints the folder (the install prefix) as its last line.
#
# Usage: scripts/windows_tiff.sh
set -euo pipefail
. "$(dirname "$0")/windows_libs.sh"

tiff_version="$(source_version libtiff-dev)"
jpeg_version="$(source_version libjpeg62-turbo-dev)"
zlib_version="$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null)" || {
    say "libz-mingw-w64-dev is not installed (scripts/install_packages.sh windows installs it)"
    exit 1
}
open_cached_build "tiff-$(without_epoch "$tiff_version")_jpeg-$(without_epoch "$jpeg_version")_zlib-$(
    without_epoch "$zlib_version")_$(recipe_of)"
require_tools dpkg-source cmake make "$host-gcc-posix"

say "Fetching the sources of libtiff $tiff_version and libjpeg-turbo $jpeg_version..."
fetch_sources "tiff=$tiff_version" "libjpeg-turbo=$jpeg_version"
zlib_flags=("-DZLIB_INCLUDE_DIR=/usr/$host/include" "-DZLIB_LIBRARY=/usr/$host/lib/libz.a")

say "Building libjpeg-turbo and libtiff for Windows (about 1 minute on two cores, once)..."
# Without SIMD: its assembly would need NASM, and a tile's colours decode fast enough in C.
logged jpeg-configure cmake -S "$(echo "$work"/src/libjpeg-turbo-*/)" -B "$work/jpeg" -Wno-dev \
    "${release_flags[@]}" -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
logged jpeg-build cmake --build "$work/jpeg" -j"$jobs"
logged jpeg-install cmake --install "$work/jpeg"

# The codecs of the tiled scene's profile (DEFLATE with its predictor, JPEG) and libtiff's
# built-in ones; none of the other external ones.
logged tiff-configure cmake -S "$(echo "$work"/src/tiff-*/)" -B "$work/tiff" -Wno-dev \
    "${release_flags[@]}" "${zlib_flags[@]}" -Dzlib=ON -Djpeg=ON \
    "-DJPEG_INCLUDE_DIR=$prefix/include" "-DJPEG_LIBRARY=$prefix/lib/libjpeg.a" \
    -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF \
    -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF
logged tiff-build cmake --build "$work/tiff" -j"$jobs"
logged tiff-install cmake --install "$work/tiff"

close_cached_build

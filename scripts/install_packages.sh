#!/usr/bin/env bash
# Installs the Debian packages that the build, the viewer and the tests need, when some are
# missing. As root they are installed with apt-get; otherwise the missing ones are named.
# Usage: scripts/install_packages.sh run|test|windows
# (windows: the cross compiler, Wine and NSIS for ./run.sh windows; the tests need them too)
set -euo pipefail

run_packages=(cmake g++ make pkg-config libsdl2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
    libgdal-dev libtiff-dev libfreetype-dev zlib1g-dev fonts-dejavu-core xvfb xdotool imagemagick openbox
    x11-utils libcurl4-openssl-dev)
# nginx-light, openssl and curl: the tests' web server, its test certificates and the client
# that checks them (tests/support/web_server.h). Where systemd runs, Debian's nginx package
# starts a service of its own on port 80 when installed; the tests never use it (their nginx
# has a configuration, a folder and a free port of its own), and where no systemd runs (a
# container) nothing starts.
test_packages=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev gdal-bin time dpkg-dev
    lintian man-db file desktop-file-utils xdg-user-dirs nginx-light openssl curl)
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev
    dpkg-dev tcl sqlite3 nsis)

wanted=("${run_packages[@]}")
case "${1:-run}" in
test) wanted+=("${test_packages[@]}" "${windows_packages[@]}") ;;
windows) wanted+=("${windows_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Please install these packages first: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

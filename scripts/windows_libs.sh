# The rules of the cache of libraries built for Windows from Debian's own source packages,
# sourced by the scripts that build them (scripts/windows_tiff.sh, scripts/windows_gdal.sh).
# Each build goes into a folder of the cache outside the clone named by its key (the package
# versions and a hash of the scripts and the toolchain that make it); a finished folder is
# reused at once, and one build of a key runs at a time.
#   VELTRA_WINDOWS_GDAL_CACHE   the cache (default ${XDG_CACHE_HOME:-$HOME/.cache}/veltra/windows-gdal)
#   VELTRA_WINDOWS_GDAL_JOBS    parallel compile jobs (default: the cores this process may use)
# The sources come from `apt-get source`, which needs deb-src lines for the machine's suites:
# as root the scripts add them (beside the deb lines, same suites) when they are missing.

libs_here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
toolchain="$libs_here/../cmake/mingw-w64-x86_64.cmake"
cache_root="${VELTRA_WINDOWS_GDAL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltra/windows-gdal}"
jobs="${VELTRA_WINDOWS_GDAL_JOBS:-$(nproc)}"
host=x86_64-w64-mingw32
libs_script="$(basename "$0" .sh)"

say() { echo "$libs_script: $*" >&2; }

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

# The source version of an installed Linux package, so that both builds use one version.
source_version() {
    dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || {
        say "$1 is not installed (scripts/install_packages.sh installs it)"
        exit 1
    }
}

# A version without its epoch, for a folder's name (make takes no colon in a path).
without_epoch() {
    echo "${1#*:}"
}

# A hash of the files that make a build: the calling script, these rules, the toolchain and
# whatever else is named.
recipe_of() {
    cat "$0" "${BASH_SOURCE[0]}" "$toolchain" "$@" | sha256sum | cut -c1-12
}

# Takes the cache folder of a key: prints it and ends the script when it is finished already;
# otherwise holds the key's lock (a second caller waits for the first, then reuses its work)
# and starts the build afresh in $prefix, with its own folders in $work, which go when it ends;
# $release_flags are CMake's arguments for a static Release build installed into $prefix.
open_cached_build() {
    prefix="$cache_root/$1"
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
    mkdir -p "$cache_root"
    exec 9>"$cache_root/$1.lock"
    flock 9
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
    work="$cache_root/$1.work"
    rm -rf "$work" "$prefix"
    mkdir -p "$work/src" "$prefix"
    trap 'rm -rf "$work"' EXIT
    release_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_TOOLCHAIN_FILE=$toolchain"
        "-DCMAKE_INSTALL_PREFIX=$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF)
}

# Marks the build finished and prints its folder.
close_cached_build() {
    touch "$prefix/.complete"
    echo "$prefix"
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            say "$tool is missing (scripts/install_packages.sh windows installs it)"
            exit 1
        }
    done
}

# A deb-src entry for each deb entry of the Debian archive, when apt finds no source for the
# package named (PACKAGE=VERSION).
ensure_source_lines() {
    if apt-get source --print-uris "$1" 2>/dev/null | grep -q "\.dsc"; then
        return
    fi
    if [ "$(id -u)" -ne 0 ]; then
        say "apt-get source finds no source for $1: add deb-src lines for $(. /etc/os-release &&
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

# Downloads one source package (PACKAGE=VERSION) into the current folder. Where the archive
# no longer serves that Debian revision (a security update superseded on the mirror), the
# newest revision of the same upstream version that it serves is taken instead: the upstream
# code is the one the Linux package was built from. The version taken goes into
# $prefix/sources.txt.
download_source() {
    local package="${1%%=*}" version="${1#*=}" candidate
    for candidate in "$version" $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' |
        grep -F -x -v "$version" | grep "^${version%-*}-" | sort -V -r); do
        if apt-get source --download-only "$package=$candidate"; then
            echo "$package $candidate" >>"$prefix/sources.txt"
            [ "$candidate" = "$version" ] ||
                echo "$package $version is not served: $candidate taken" >&2
            return 0
        fi
    done
    return 1
}

# Fetches and unpacks the source packages named (PACKAGE=VERSION ...) into $work/src.
fetch_sources() {
    local source dsc
    for source in "$@"; do
        ensure_source_lines "$source"
    done
    (
        cd "$work/src"
        for source in "$@"; do
            download_source "$source"
        done
        for dsc in *.dsc; do
            dpkg-source --no-check -x "$dsc"
        done
    ) >"$work/sources.log" 2>&1 || {
        tail -n 60 "$work/sources.log" >&2
        say "failed to fetch the sources of $*"
        exit 1
    }
}

#!/usr/bin/env bash
# Puts the real elevation models that Debian packages ship into FOLDER: elev.tif (r-cran-terra),
# olinda_dem_utm25s.tif (r-cran-stars) and jacksboro_fault_dem.npz (python-matplotlib-data).
# A file already installed on this machine is copied; otherwise its package is fetched with
# `apt-get download` and unpacked with `dpkg-deb -x` under FOLDER/packages, without installing
# it or anything it depends on. Files already in FOLDER are kept, so a second run does nothing.
# Usage: scripts/fetch_sample_dems.sh FOLDER
set -euo pipefail
folder=$1
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

samples=(
    "r-cran-terra usr/lib/R/site-library/terra/ex/elev.tif"
    "r-cran-stars usr/lib/R/site-library/stars/tif/olinda_dem_utm25s.tif"
    "python-matplotlib-data usr/share/matplotlib/mpl-data/sample_data/jacksboro_fault_dem.npz"
)

for sample in "${samples[@]}"; do
    read -r package path <<<"$sample"
    name=$(basename "$path")
    [ -s "$folder/$name" ] && continue
    if [ -s "/$path" ]; then
        cp "/$path" "$folder/$name.part"
    else
        unpacked="$folder/packages/$package"
        if [ ! -s "$unpacked/$path" ]; then
            mkdir -p "$unpacked"
            # apt-get download writes into the working folder; _apt may not enter it, which
            # apt only warns about. Without package lists (a freshly cleaned machine) root
            # fetches them once and tries again.
            (cd "$folder/packages" && rm -f "$package"_*.deb &&
                { apt-get download -q "$package" >/dev/null 2>&1 ||
                    { [ "$(id -u)" -eq 0 ] && apt-get update -qq >&2 &&
                        apt-get download -q "$package" >/dev/null 2>&1; } ||
                    apt-get download "$package" >&2; })
            dpkg-deb -x "$folder/packages/$package"_*.deb "$unpacked"
        fi
        cp "$unpacked/$path" "$folder/$name.part"
    fi
    mv "$folder/$name.part" "$folder/$name"
done

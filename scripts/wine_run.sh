#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly, in the prefix named by WINEPREFIX (the build's
# own, made by scripts/wine_prefix.sh) or, without one, in the build folder's. It is the
# Windows build's CMAKE_CROSSCOMPILING_EMULATOR: the tests' Windows programs run through it.
# Usage: scripts/wine_run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine_run.sh: WINEPREFIX is not set (scripts/wine_prefix.sh makes one)" >&2
    exit 2
fi
exec wine "$@"

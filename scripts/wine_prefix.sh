#!/usr/bin/env bash
# Makes a Wine prefix (Wine's own C: drive and registry) for the Windows program and its tests,
# or ends the Wine server of one, so that nothing of Wine is left running.
#     scripts/wine_prefix.sh make PREFIX    # once; later calls find it made (a few seconds)
#     scripts/wine_prefix.sh end PREFIX
# Without mono and gecko, whose installers Wine would offer on the first start. The prefix
# lives where it is told (a build folder), never in $HOME.
set -euo pipefail
action=${1:?make or end}
export WINEPREFIX=$(realpath -m "${2:?the prefix folder}")
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

case $action in
make)
    mkdir -p "$WINEPREFIX"
    # Wine makes the prefix on its first start; wineboot waits until it is done.
    timeout 300 wineboot --init >/dev/null 2>&1
    timeout 60 wineserver --wait
    test -f "$WINEPREFIX/system.reg"
    ;;
end)
    [ -d "$WINEPREFIX" ] || exit 0
    timeout 30 wineserver --kill 2>/dev/null || true
    ;;
*)
    echo "Usage: $0 make|end PREFIX" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Makes a Wine prefix (Wine's own C: drive and registry) for the Windows program and its tests
# and starts its Wine server, or ends the Wine server of one, so that nothing of Wine is left
# running.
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
    # One Wine server for every program run in the prefix until `end`: a server that each
    # program starts ends as soon as its last program has, and the next program, started in that
    # moment, loses its connection ("recvmsg: Connection reset by peer"). The server and the
    # prefix's own programs (services, desktop) that wineboot starts run in the background with
    # their output nowhere: started by a test's program, they would hold its output open, and
    # the test would wait on them until its timeout.
    wineserver --persistent </dev/null >/dev/null 2>&1
    timeout 60 wineboot </dev/null >/dev/null 2>&1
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

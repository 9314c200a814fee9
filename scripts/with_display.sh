#!/usr/bin/env bash
# Runs a command with an X display. Where there is none, it starts a virtual one (Xvfb, 1024 x 768
# at 24 bits) with the openbox window manager for the command's lifetime.
# Usage: scripts/with_display.sh COMMAND [ARGS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$@"
fi

log_dir=$(mktemp -d)
exec 3<> "$log_dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$log_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
cleanup() {
    kill "${wm_pid:-}" "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$log_dir"
}
trap cleanup EXIT

for _ in $(seq 100); do
    number=$(head -n 1 "$log_dir/display" 2>/dev/null || true)
    [ -n "$number" ] && break
    sleep 0.1
done
if [ -z "${number:-}" ]; then
    echo "Xvfb did not start:" >&2
    cat "$log_dir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$number"
openbox >"$log_dir/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.5

set +e
"$@"
status=$?
exit $status

#!/usr/bin/env bash
# Starts the viewer in its data folder, lets it run for a few seconds, saves a screenshot of its
# window and closes the window with Alt+F4. Needs an X display with a window manager.
# Usage: scripts/show_headless.sh VIEWER DATA_FOLDER SCREENSHOT [VIEWER ARGS...]
set -euo pipefail
viewer=$1 data=$2 screenshot=$3
shift 3
# The window is found by its title, read from the one place that sets it.
title=$(sed -n 's/.*kWindowTitle\[\] = "\(.*\)";.*/\1/p' "$(dirname "$0")/../app/window_title.h")

cd "$data"
# The viewer turns the view by the cursor's distance from the centre point (half the window
# size in options.txt, or of 640 x 480); resting the cursor there keeps the start-up view.
read -r width height _ < options.txt 2>/dev/null || true
xdotool mousemove "$(( ${width:-640} / 2 ))" "$(( ${height:-480} / 2 ))"
"$viewer" "$@" &
viewer_pid=$!
window=$(timeout 30 xdotool search --sync --name "^$title\$" | head -n 1)
sleep 4
import -window "$window" "$screenshot"
# A key press can be lost while the window manager settles the focus: repeat until it closes.
for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
    for _ in $(seq 20); do
        kill -0 "$viewer_pid" 2>/dev/null || break 2
        sleep 0.1
    done
done
wait "$viewer_pid"

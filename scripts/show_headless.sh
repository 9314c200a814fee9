#!/usr/bin/env bash
# Starts the viewer in a working folder, lets it run for a few seconds, saves a screenshot of its
# window, closes the window with Alt+F4 and prints where the screenshot is. Needs an X display
# with a window manager. No error box is waited on: each one is saved in a screenshot of the
# screen, then its OK button is pressed and the run goes on. A viewer that does not end is
# stopped, and the script fails; nothing the viewer started outlives the script.
# Usage: scripts/show_headless.sh VIEWER FOLDER SCREENSHOT [VIEWER ARGS...]
set -euo pipefail
viewer=$1 folder=$2 screenshot=$3
shift 3
# The window is found by its title, read from the one place that sets it.
title=$(sed -n 's/.*kWindowTitle\[\] = "\(.*\)";.*/\1/p' "$(dirname "$0")/../app/window_title.h")

cd "$folder"
# The viewer turns the view by the cursor's distance from the centre point (half the window
# size in options.txt, or of 640 x 480); resting the cursor there keeps the start-up view.
read -r width height _ < options.txt 2>/dev/null || true
xdotool mousemove "$(( ${width:-640} / 2 ))" "$(( ${height:-480} / 2 ))"
# The viewer runs in a process group of its own, which ends with the script however the script
# ends: a box's process the viewer left behind goes with it, and the system ends the viewer if
# the script itself is killed.
setsid setpriv --pdeathsig KILL "$viewer" "$@" &
viewer_pid=$!
trap 'kill -KILL -- "-$viewer_pid" 2>/dev/null || true' EXIT

boxes=0
# Saves each open error box in a screenshot of the screen, then presses its OK button (Return).
# The boxes are found by their title in the window tree: xdotool's search does not see them.
dismiss_boxes() {
    local box
    for box in $(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Error\":" {print $1}'); do
        boxes=$((boxes + 1))
        local picture="${screenshot%.png}-error-$boxes.png"
        import -window root "$picture"
        echo "The viewer showed an error box; it is in $picture"
        timeout 5 xdotool windowactivate --sync "$box" key Return 2>/dev/null || true
        sleep 0.3
    done
}

running() {
    kill -0 "$viewer_pid" 2>/dev/null
}

# Until the window is there (boxes come before it when options.txt is missing).
window=
for _ in $(seq 150); do
    dismiss_boxes
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] || ! running && break
    sleep 0.2
done

# A few seconds of frames (boxes also come after it, for a scene file that cannot be opened).
for _ in $(seq 20); do
    dismiss_boxes
    sleep 0.2
done
if [ -n "$window" ] && running; then
    import -window "$window" "$screenshot"
    # A key press can be lost while the window manager settles the focus: repeat until it
    # closes. The activation waits a few seconds at most, as xdotool's --sync would for ever.
    for _ in 1 2 3 4 5; do
        dismiss_boxes
        timeout 5 xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
        for _ in $(seq 20); do
            running || break 2
            sleep 0.1
        done
    done
fi

if running; then
    kill "$viewer_pid"
    wait "$viewer_pid" || true
    echo "The viewer did not end when its window was closed; it was stopped" >&2
    exit 1
fi
status=0
wait "$viewer_pid" || status=$?
if [ -z "$window" ]; then
    echo "The viewer ended with exit code $status before its window appeared" >&2
    exit 1
fi
echo "The viewer ran headless; its window is in $screenshot"
exit "$status"

/*
 * Plays the mouse from the test's script: a hold records the window's centre and puts the scripted
 * cursor there, and motion is the cursor's offset from that centre.
 */
#include "platform/input.h"

#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_window.h"

namespace {

CursorPosition CentreOf(const PlatformWindow* window) {
    return {window->clientWidth >> 1, window->clientHeight >> 1};
}

} // namespace

// The cursor goes where it is put, as a real one does.
void PlatformHoldCursor(PlatformWindow* window) {
    CursorPosition centre = CentreOf(window);
    Script().cursorMoves.push_back(centre);
    Script().cursor = centre;
}

bool PlatformTakeMouseMotion(PlatformWindow* window, MouseMotion* motion) {
    if (!Script().cursorReadable) {
        return false;
    }
    CursorPosition centre = CentreOf(window);
    *motion = MouseMotion{Script().cursor.x - centre.x, Script().cursor.y - centre.y};
    // Recentring keeps one move from being counted twice: in a 640x480 window a cursor at 330,240
    // gives 10,0, then 0,0.
    if (motion->x != 0 || motion->y != 0) {
        PlatformHoldCursor(window);
    }
    return true;
}

void PlatformShowCursor(bool visible) {
    Script().cursorVisibility.push_back(visible);
}

#include "platform/input.h"

#include "platform/win32/win32_window.h"

// The system puts the cursor in screen coordinates: the centre of the client area is taken to
// the screen where the window is now, so that a moved window holds the cursor at its own
// centre.

namespace {

bool ReadCentreOnScreen(PlatformWindow* window, POINT* centre) {
    RECT client;
    if (GetClientRect(window->handle, &client) == 0) {
        return false;
    }
    *centre = POINT{client.right >> 1, client.bottom >> 1};
    return ClientToScreen(window->handle, centre) != 0;
}

} // namespace

void PlatformHoldCursor(PlatformWindow* window) {
    POINT centre;
    if (ReadCentreOnScreen(window, &centre)) {
        SetCursorPos(centre.x, centre.y);
    }
}

bool PlatformTakeMouseMotion(PlatformWindow* window, MouseMotion* motion) {
    POINT cursor;
    POINT centre;
    if (GetCursorPos(&cursor) == 0 || !ReadCentreOnScreen(window, &centre)) {
        return false;
    }
    *motion = MouseMotion{cursor.x - centre.x, cursor.y - centre.y};
    if (motion->x != 0 || motion->y != 0) {
        SetCursorPos(centre.x, centre.y);
    }
    return true;
}

void PlatformShowCursor(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}

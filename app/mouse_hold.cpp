/*
 * Decides frame by frame whether the mouse turns the view, combining the release flag with the
 * previous frame's answer and centre.
 */
#include "app/mouse_hold.h"

#include "platform/input.h"

void MouseHold::Release(bool fullScreen) {
    if (!fullScreen) {
        released = true;
    }
}

void MouseHold::Retake() {
    released = false;
}

bool MouseHold::LooksThisFrame(PlatformWindow* window, bool fullScreen, bool focused, int width,
                               int height) {
    bool looks = fullScreen || (focused && !released);
    // Halved sizes are compared, so going from 800 to 801 wide (both 400) does not recentre.
    bool centreMoved = (width >> 1) != centreX || (height >> 1) != centreY;
    if (looks && (!looking || centreMoved)) {
        PlatformHoldCursor(window);
    }
    looking = looks;
    centreX = width >> 1;
    centreY = height >> 1;
    return looks;
}

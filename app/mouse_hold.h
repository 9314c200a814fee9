#pragma once

struct PlatformWindow;

// Whether the mouse is the viewer's to turn the view with. In a window it is only while the
// window has the keyboard focus, and Escape lets the cursor go until the window is clicked
// again, so that the rest of the desktop, the window's own close box included, stays usable.
// Full screen the mouse always turns the view, as designed.
struct MouseHold {
    // Escape let the cursor go; a click on the window takes it back.
    bool released = false;
    // The mouse turned the view in the latest frame. False before the first frame, so that the
    // first frame recentres the cursor instead of turning the start view by wherever the
    // pointer happened to be when the window opened.
    bool looking = false;
    // The centre point the cursor was held at in the latest frame.
    int centreX = 0;
    int centreY = 0;

    // Escape: in a window, frees the cursor until the window is clicked again.
    void Release(bool fullScreen);
    // A click on the window.
    void Retake();
    // Whether the mouse turns the view in this frame. When it starts to again, or the centre
    // point of the window's client size `width` x `height` has moved with a resize, the cursor is
    // first put back at the centre point, so that where it went in the meantime does not turn the
    // view.
    bool LooksThisFrame(PlatformWindow* window, bool fullScreen, bool focused, int width,
                        int height);
};

#include "platform/input.h"

#include "platform/sdl/sdl_video.h"

// SDL reads the cursor relative to the window and puts it back there itself, so no screen
// coordinates are needed. SDL learns that the cursor was put back only from the motion event
// the move causes, which reaches it with the next events pumped: until then it still reports
// the position from before the move. That reading is kept, so that it is not taken for motion.

namespace {

SDL_Point CentreOf(PlatformWindow* window) {
    int width = 0;
    int height = 0;
    PlatformReadClientSize(window, &width, &height);
    return SDL_Point{width >> 1, height >> 1};
}

// Where SDL last saw the cursor in the window; false while the cursor is outside the window,
// where SDL does not follow it.
bool ReadCursorInWindow(PlatformWindow* window, SDL_Point* cursor) {
    SDL_GetMouseState(&cursor->x, &cursor->y);
    return SDL_GetMouseFocus() == window->window;
}

} // namespace

void PlatformHoldCursor(PlatformWindow* window) {
    SDL_Point centre = CentreOf(window);
    SDL_GetMouseState(&window->readingBeforeHold.x, &window->readingBeforeHold.y);
    window->holdUnreported = true;
    SDL_WarpMouseInWindow(window->window, centre.x, centre.y);
}

// A cursor outside the window is held again without being counted as motion: SDL has no
// reading of where it went.
bool PlatformTakeMouseMotion(PlatformWindow* window, MouseMotion* motion) {
    SDL_Point cursor{};
    if (!ReadCursorInWindow(window, &cursor)) {
        *motion = MouseMotion{0, 0};
        PlatformHoldCursor(window);
        return true;
    }
    bool unreported = window->holdUnreported && cursor.x == window->readingBeforeHold.x &&
                      cursor.y == window->readingBeforeHold.y;
    window->holdUnreported = unreported;
    SDL_Point centre = CentreOf(window);
    *motion =
        unreported ? MouseMotion{0, 0} : MouseMotion{cursor.x - centre.x, cursor.y - centre.y};
    if (motion->x != 0 || motion->y != 0) {
        PlatformHoldCursor(window);
    }
    return true;
}

void PlatformShowCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

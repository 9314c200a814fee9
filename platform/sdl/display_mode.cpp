#include "platform/display_mode.h"

#include "platform/sdl/sdl_video.h"

namespace {

// The mode chosen by the latest PlatformChangeDisplayMode, for the full-screen window.
SDL_DisplayMode chosenMode{};
bool modeChosen = false;

bool SameMode(const SDL_DisplayMode& offered, const DisplayMode& wanted) {
    return offered.w == wanted.width && offered.h == wanted.height &&
           static_cast<int>(SDL_BITSPERPIXEL(offered.format)) == wanted.bitsPerPixel;
}

} // namespace

bool PlatformReadDesktopDisplayMode(DisplayMode* mode) {
    SDL_DisplayMode desktop;
    if (!StartVideo() || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
        return false;
    }
    *mode = DisplayMode{desktop.w, desktop.h, static_cast<int>(SDL_BITSPERPIXEL(desktop.format))};
    return true;
}

bool PlatformChangeDisplayMode(const DisplayMode& mode) {
    int count = StartVideo() ? SDL_GetNumDisplayModes(0) : 0;
    for (int index = 0; index < count; ++index) {
        SDL_DisplayMode offered;
        if (SDL_GetDisplayMode(0, index, &offered) == 0 && SameMode(offered, mode)) {
            chosenMode = offered;
            modeChosen = true;
            return true;
        }
    }
    return false;
}

// Without a chosen mode the window stays a borderless window of its size at the screen's
// top-left corner, in the desktop's mode.
void EnterFullScreen(PlatformWindow* window) {
    if (!modeChosen) {
        SDL_SetWindowBordered(window->window, SDL_FALSE);
        return;
    }
    SDL_SetWindowDisplayMode(window->window, &chosenMode);
    SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN);
}

// SDL gives the display back its desktop mode when the full-screen window leaves full screen.
void PlatformRestoreDisplayMode() {
    PlatformWindow* window = FirstOpenWindow();
    if (window != nullptr && window->fullScreen && modeChosen) {
        SDL_SetWindowFullscreen(window->window, 0);
    }
}

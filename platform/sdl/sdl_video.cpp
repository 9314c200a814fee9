#include "platform/sdl/sdl_video.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::unique_ptr<PlatformWindow>>& OpenWindows() {
    static std::vector<std::unique_ptr<PlatformWindow>> windows;
    return windows;
}

bool OffscreenAskedFor() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked != nullptr && std::strcmp(asked, "offscreen") == 0;
}

} // namespace

// With no display SDL falls back to its offscreen driver, whose windows nobody can see; that
// counts as no display unless the offscreen driver was asked for.
bool StartVideo() {
    static bool started = false;
    static bool usable = false;
    if (!started) {
        started = true;
        WatchEndRequests();
        usable =
            SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
            (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0 || OffscreenAskedFor());
    }
    return usable;
}

PlatformWindow* WindowOfId(Uint32 id) {
    for (const auto& window : OpenWindows()) {
        if (SDL_GetWindowID(window->window) == id) {
            return window.get();
        }
    }
    return FirstOpenWindow();
}

PlatformWindow* AddOpenWindow(std::unique_ptr<PlatformWindow> window) {
    OpenWindows().push_back(std::move(window));
    return OpenWindows().back().get();
}

PlatformWindow* FirstOpenWindow() {
    return OpenWindows().empty() ? nullptr : OpenWindows().front().get();
}

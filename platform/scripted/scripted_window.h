#pragma once

#include "platform/window.h"

#include <SDL.h>

#include <string>

// A scripted window: what was asked for, and the invisible SDL window behind its context.
struct PlatformWindow {
    WindowRequest request;
    int clientWidth;
    int clientHeight;
    SDL_Window* surface;
    // The title given since the window was made (PlatformSetWindowTitle), which request.title
    // then points to.
    std::string title;
};

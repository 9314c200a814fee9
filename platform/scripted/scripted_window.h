#pragma once

#include "platform/window.h"

#include <SDL.h>

// A scripted window: what was asked for, and the invisible SDL window behind its context.
struct PlatformWindow {
    WindowRequest request;
    int clientWidth;
    int clientHeight;
    SDL_Window* surface;
};

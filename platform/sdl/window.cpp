#include "platform/window.h"

#include "platform/sdl/sdl_video.h"

#include <cstdio>

namespace {

void RequestPixelFormat(const PixelFormatRequest& format) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, format.colourBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
}

// A windowed window has a frame the user can resize, like an overlapped window; a full-screen
// one is fixed at the display mode's size.
SDL_Window* CreateSdlWindow(const WindowRequest& request) {
    Uint32 flags = SDL_WINDOW_OPENGL | (request.fullScreen ? 0 : SDL_WINDOW_RESIZABLE);
    return SDL_CreateWindow(request.title, 0, 0, request.clientWidth, request.clientHeight, flags);
}

// One line on standard error, with SDL's own account of the failure when there is one.
void ReportNoWindow(const char* cause, const char* detail) {
    std::fprintf(stderr, "veltra: the window cannot be made: %s%s%s\n", cause,
                 detail[0] != '\0' ? ": " : "", detail);
}

} // namespace

// SDL fixes a window's pixel format when the window is made, so the format is asked for here.
// When SDL cannot make it, the window is made with SDL's default format and the later choice of
// the pixel format reports that no format matches.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request) {
    if (!StartVideo()) {
        ReportNoWindow("no display can be opened (is DISPLAY set?)", "");
        return nullptr;
    }
    RequestPixelFormat(request.pixelFormat);
    SDL_Window* sdlWindow = CreateSdlWindow(request);
    bool pixelFormatMade = sdlWindow != nullptr;
    if (sdlWindow == nullptr) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        sdlWindow = CreateSdlWindow(request);
    }
    if (sdlWindow == nullptr) {
        ReportNoWindow("the window system refused it", SDL_GetError());
        return nullptr;
    }
    PlatformWindow* window = AddOpenWindow(std::make_unique<PlatformWindow>(PlatformWindow{
        request.className, sdlWindow, request.pixelFormat, pixelFormatMade, request.fullScreen}));
    if (request.fullScreen) {
        EnterFullScreen(window);
    }
    SDL_RaiseWindow(sdlWindow);
    return window;
}

void PlatformReadClientSize(PlatformWindow* window, int* width, int* height) {
    SDL_GetWindowSize(window->window, width, height);
}

bool PlatformHasKeyboardFocus(PlatformWindow* window) {
    return window != nullptr && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

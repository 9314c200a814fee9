#include "platform/window.h"

#include "platform/sdl/sdl_video.h"

#include <string>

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

// Null, with the cause in `why` and SDL's own account of the failure when there is one.
PlatformWindow* RefuseWindow(std::string* why, const char* cause, const char* detail) {
    if (why != nullptr) {
        *why = std::string(cause) + (detail[0] != '\0' ? ": " : "") + detail;
    }
    return nullptr;
}

} // namespace

// SDL fixes a window's pixel format when the window is made, so the format is asked for here.
// When SDL cannot make it, the window is made with SDL's default format and the later choice of
// the pixel format reports that no format matches.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why) {
    if (!StartVideo()) {
        return RefuseWindow(why, "no display can be opened (is DISPLAY set?)", "");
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
        return RefuseWindow(why, "the window system refused it", SDL_GetError());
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

#include "platform/window.h"

#include "platform/sdl/sdl_video.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

void RequestPixelFormat(int colourBits, int depthBits, bool doubleBuffer) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, colourBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, doubleBuffer ? 1 : 0);
}

// A windowed window has a frame the user can resize, like an overlapped window; a full-screen
// one is fixed at the display mode's size.
SDL_Window* CreateSdlWindow(const WindowRequest& request, int width, int height) {
    Uint32 flags = SDL_WINDOW_OPENGL | (request.fullScreen ? 0 : SDL_WINDOW_RESIZABLE);
    return SDL_CreateWindow(request.title, 0, 0, width, height, flags);
}

// The bit counts tried for a request of `bits`, closest first: the request itself, which the
// system takes as a minimum, then, for a display that has no format with that many, the common
// counts below it, largest first. 0 asks for no minimum.
std::vector<int> BitsToTry(int bits) {
    std::vector<int> tried{bits};
    for (int fewer : {32, 24, 16, 8}) {
        if (fewer < bits) {
            tried.push_back(fewer);
        }
    }
    return tried;
}

// Made with the closest pixel format the display has, as Windows' ChoosePixelFormat chooses:
// the colour bits first, then the depth bits. The depth buffer is always asked for, since the
// terrain is drawn with depth testing; SDL's own default (16 bits) stands for "any".
SDL_Window* CreateWithClosestFormat(const WindowRequest& request, int width, int height) {
    const PixelFormatRequest& format = request.pixelFormat;
    int depthBits = format.depthBits != 0 ? format.depthBits : 16;
    for (int colour : BitsToTry(format.colourBits)) {
        for (int depth : BitsToTry(depthBits)) {
            RequestPixelFormat(colour, depth, format.doubleBuffer);
            if (SDL_Window* window = CreateSdlWindow(request, width, height)) {
                return window;
            }
        }
    }
    return nullptr;
}

// The window manager tells the frame it puts around a window only once it has taken the window
// in; this long is waited for that, and no more where there is no frame at all.
constexpr Uint32 kFrameWaitMs = 1000;
// More than any frame takes from a window's width or height: a window smaller than the screen
// by this much fits whatever its frame, and is made without waiting for the frame.
constexpr int kLargestFrame = 100;

// The frame's sides around `window`, or none. The events are pumped into SDL's queue, where they
// wait for the message loop.
SDL_Rect FrameOf(SDL_Window* window) {
    int top = 0, left = 0, bottom = 0, right = 0;
    for (Uint32 start = SDL_GetTicks(); SDL_GetTicks() - start < kFrameWaitMs; SDL_Delay(10)) {
        SDL_PumpEvents();
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
            top + left + bottom + right > 0) {
            return SDL_Rect{left, top, left + right, top + bottom};
        }
    }
    return SDL_Rect{0, 0, 0, 0};
}

// The largest client area that a window with a frame of `frame` can have on the screen's work
// area.
bool ReadRoomOnScreen(const SDL_Rect& frame, int* width, int* height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return false;
    }
    *width = usable.w - frame.w;
    *height = usable.h - frame.h;
    return *width > 0 && *height > 0;
}

// Null, with the cause in `why` and SDL's own account of the failure when there is one.
PlatformWindow* RefuseWindow(std::string* why, const char* cause, const char* detail) {
    if (why != nullptr) {
        *why = std::string(cause) + (detail[0] != '\0' ? ": " : "") + detail;
    }
    return nullptr;
}

} // namespace

// SDL fixes a window's pixel format when the window is made, so the format is chosen here.
// When the display has none at all, the window is made with SDL's default format and the later
// choice of the pixel format reports that no format matches. A windowed window near the screen's
// size or larger starts no larger than the screen, beyond which X may refuse it, and is made to
// fit once its frame is known; a smaller one is made at once, without waiting for its frame.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why) {
    if (!StartVideo()) {
        return RefuseWindow(why, "no display can be opened (is DISPLAY set?)", "");
    }
    int width = request.clientWidth;
    int height = request.clientHeight;
    int roomWidth = 0;
    int roomHeight = 0;
    bool fitted = !request.fullScreen && ReadRoomOnScreen(SDL_Rect{}, &roomWidth, &roomHeight) &&
                  (width > roomWidth - kLargestFrame || height > roomHeight - kLargestFrame);
    if (fitted) {
        width = std::min(width, roomWidth);
        height = std::min(height, roomHeight);
    }
    SDL_Window* sdlWindow = CreateWithClosestFormat(request, width, height);
    bool pixelFormatMade = sdlWindow != nullptr;
    if (sdlWindow == nullptr) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        sdlWindow = CreateSdlWindow(request, width, height);
    }
    if (sdlWindow == nullptr) {
        return RefuseWindow(why, "the window system refused it", SDL_GetError());
    }
    if (fitted && ReadRoomOnScreen(FrameOf(sdlWindow), &roomWidth, &roomHeight) &&
        (width > roomWidth || height > roomHeight)) {
        SDL_SetWindowSize(sdlWindow, std::min(width, roomWidth), std::min(height, roomHeight));
    }
    PlatformWindow* window = AddOpenWindow(std::make_unique<PlatformWindow>(PlatformWindow{
        request.className, sdlWindow, request.pixelFormat, pixelFormatMade, request.fullScreen}));
    if (request.fullScreen) {
        EnterFullScreen(window);
    }
    SDL_RaiseWindow(sdlWindow);
    return window;
}

void PlatformSetWindowTitle(PlatformWindow* window, const char* title) {
    SDL_SetWindowTitle(window->window, title);
}

void PlatformReadClientSize(PlatformWindow* window, int* width, int* height) {
    SDL_GetWindowSize(window->window, width, height);
}

bool PlatformHasKeyboardFocus(PlatformWindow* window) {
    return window != nullptr && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool PlatformIsMinimised(PlatformWindow* window) {
    return window != nullptr && (SDL_GetWindowFlags(window->window) & SDL_WINDOW_MINIMIZED) != 0;
}

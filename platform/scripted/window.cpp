#include "platform/window.h"

#include "platform/scripted/platform_script.h"
#include "platform/scripted/scripted_window.h"

#include <algorithm>

namespace {

// The offscreen driver gives every scripted window a real Mesa context without a display. The
// GL library is loaded once for the whole test program: SDL unloads it when its last GL window
// closes, and Mesa then drops what it keeps for the process as lost memory.
bool StartOffscreenVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        return true;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
}

SDL_Window* MakeSurface(const WindowRequest& request) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, request.pixelFormat.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.pixelFormat.depthBits);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    return SDL_CreateWindow(request.title, 0, 0, std::max(request.clientWidth, 1),
                            std::max(request.clientHeight, 1),
                            SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

} // namespace

PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why) {
    Script().openedWindows.push_back(request);
    const char* refusal = Script().windowCreationFails ? "the script refuses it"
                          : !StartOffscreenVideo()     ? "no offscreen video can be started"
                                                       : nullptr;
    SDL_Window* surface = refusal == nullptr ? MakeSurface(request) : nullptr;
    if (surface == nullptr) {
        if (why != nullptr) {
            *why = refusal != nullptr ? refusal : SDL_GetError();
        }
        return nullptr;
    }
    auto& windows = ScriptedState().openWindows;
    windows.emplace_back(
        new PlatformWindow{request, request.clientWidth, request.clientHeight, surface, ""});
    return windows.back().get();
}

void PlatformSetWindowTitle(PlatformWindow* window, const char* title) {
    window->title = title;
    window->request.title = window->title.c_str();
}

void PlatformReadClientSize(PlatformWindow* window, int* width, int* height) {
    *width = window->clientWidth;
    *height = window->clientHeight;
}

bool PlatformHasKeyboardFocus(PlatformWindow*) {
    return Script().keyboardFocus;
}

bool PlatformIsMinimised(PlatformWindow*) {
    return Script().minimised;
}

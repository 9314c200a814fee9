#include "platform/scripted/platform_script.h"

#include "platform/backend.h"
#include "platform/scripted/scripted_window.h"

void ScriptedWindowCloser::operator()(PlatformWindow* window) const {
    SDL_DestroyWindow(window->surface);
    delete window;
}

// Held through a pointer that is never freed, so that windows still open when the test program
// ends stay open until exit, like the viewer's own window.
ScriptedPlatform& ScriptedState() {
    static ScriptedPlatform* state = new ScriptedPlatform;
    return *state;
}

PlatformScript& Script() {
    return ScriptedState().script;
}

void ResetPlatformScript() {
    ScriptedState() = ScriptedPlatform{};
    PlatformForgetQuitRequest();
}

PlatformWindow* LastOpenedWindow() {
    const auto& windows = ScriptedState().openWindows;
    return windows.empty() ? nullptr : windows.back().get();
}

#include "platform/scripted/platform_script.h"

#include "platform/backend.h"
#include "platform/end_request.h"
#include "platform/scripted/scripted_window.h"

void ScriptedWindowCloser::operator()(PlatformWindow* window) const {
    SDL_DestroyWindow(window->surface);
    delete window;
}

namespace {

// The user asks the program to end from the script's chosen look on.
bool IsEndAskedInTheScript() {
    PlatformScript& script = Script();
    ++script.endLooks;
    return script.endAskedAtLook > 0 && script.endLooks >= script.endAskedAtLook;
}

} // namespace

// Held through a pointer that is never freed, so that windows still open when the test program
// ends stay open until exit, like the viewer's own window. The script answers whether the end
// is asked from its making on.
ScriptedPlatform& ScriptedState() {
    static ScriptedPlatform* state = [] {
        PlatformSetCloseLook(IsEndAskedInTheScript);
        return new ScriptedPlatform;
    }();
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

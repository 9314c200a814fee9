#include "platform/scripted/platform_script.h"

#include "platform/scripted/scripted_state.h"

#include <memory>

namespace {

PlatformScript script;

} // namespace

// Windows live until the test program ends, like the viewer's own window lives until exit.
std::vector<std::unique_ptr<PlatformWindow>>& OpenWindows() {
    static std::vector<std::unique_ptr<PlatformWindow>> windows;
    return windows;
}

bool& QuitPending() {
    static bool pending = false;
    return pending;
}

int& PendingExitCode() {
    static int code = 0;
    return code;
}

PlatformScript& Script() {
    return script;
}

void ResetPlatformScript() {
    script = PlatformScript{};
    QuitPending() = false;
    PendingExitCode() = 0;
}

PlatformWindow* LastOpenedWindow() {
    return OpenWindows().empty() ? nullptr : OpenWindows().back().get();
}

#include "platform/message_box.h"

#include "platform/scripted/platform_script.h"

// The scripted user dismisses every box at once, where the script lets boxes be shown.
bool PlatformShowErrorBox(const char* text, PlatformWindow* owner) {
    if (Script().errorBoxesFail) {
        return false;
    }
    Script().errorBoxes.push_back(text);
    Script().errorBoxOwners.push_back(owner);
    return true;
}

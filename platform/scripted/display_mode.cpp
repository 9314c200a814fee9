/*
 * Answers from the script and records what was asked, without touching a real display. The desktop
 * mode reported stays the same after a change.
 */
#include "platform/display_mode.h"

#include "platform/scripted/platform_script.h"

#include <algorithm>

bool PlatformReadDesktopDisplayMode(DisplayMode* mode) {
    if (!Script().desktopModeReadable) {
        return false;
    }
    *mode = Script().desktopMode;
    return true;
}

bool PlatformChangeDisplayMode(const DisplayMode& mode) {
    // Recorded before the check, so that refused modes are in the list too.
    Script().displayModeChanges.push_back(mode);
    const auto& modes = Script().displayModes;
    return std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& offered) {
        return offered.width == mode.width && offered.height == mode.height &&
               offered.bitsPerPixel == mode.bitsPerPixel;
    });
}

void PlatformRestoreDisplayMode() {
    Script().displayModeRestores++;
}

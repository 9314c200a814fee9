#include "platform/display_mode.h"

#include <windows.h>

namespace {

// The primary display's settings as last read; the mode change starts from them.
DEVMODEA desktopSettings{};

} // namespace

bool PlatformReadDesktopDisplayMode(DisplayMode* mode) {
    desktopSettings = DEVMODEA{};
    desktopSettings.dmSize = sizeof desktopSettings;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktopSettings) == 0) {
        return false;
    }
    *mode = DisplayMode{static_cast<int>(desktopSettings.dmPelsWidth),
                        static_cast<int>(desktopSettings.dmPelsHeight),
                        static_cast<int>(desktopSettings.dmBitsPerPel)};
    return true;
}

// The current settings with the size and colour depth flagged; the refresh rate and the rest
// are left to the system. CDS_FULLSCREEN makes the change last only while the program runs.
bool PlatformChangeDisplayMode(const DisplayMode& mode) {
    DEVMODEA settings = desktopSettings;
    settings.dmSize = sizeof settings;
    settings.dmPelsWidth = static_cast<DWORD>(mode.width);
    settings.dmPelsHeight = static_cast<DWORD>(mode.height);
    settings.dmBitsPerPel = static_cast<DWORD>(mode.bitsPerPixel);
    settings.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return ChangeDisplaySettingsA(&settings, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

// Back to the mode stored in the registry.
void PlatformRestoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

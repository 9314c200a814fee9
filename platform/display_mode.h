#pragma once

// The display mode of the primary display, for the full-screen switch.

struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;
};

// False when the current settings cannot be read.
bool PlatformReadDesktopDisplayMode(DisplayMode* mode);

// Selects the mode for full-screen windows opened from now on; false when the display has no
// such mode. A full-screen window then covers exactly mode.width x mode.height pixels.
bool PlatformChangeDisplayMode(const DisplayMode& mode);

// Returns the display to the desktop's own mode.
void PlatformRestoreDisplayMode();

#pragma once

#include "platform/window.h"

// The main window: its class, the full-screen display mode, its messages and the release of
// everything display-related at the end of the run.

// The window class name and the window title.
extern const char* const kWindowTitle;

// Registers the window class, switches the display mode first when full screen is asked for,
// and opens the window with a client area of width x height. Null when no window can be made.
PlatformWindow* OpenMainWindow(const char* title, int width, int height, bool fullScreen);

// Switches the display to windowWidth x windowHeight at the desktop's colour depth.
void SwitchDisplayMode();

int HandleWindowMessage(PlatformWindow* window, const WindowMessage& message);

// Releases the rendering context, restores the display mode and the cursor after full-screen
// use, and unregisters the window class.
void ShutDown();

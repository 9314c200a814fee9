#pragma once

#include "app/window_title.h"
#include "platform/window.h"

// The main window: its class, the full-screen display mode, its messages and the release of
// everything display-related at the end of the run.

// The inputs of these functions: what a function's parameters name comes from its arguments,
// everything else from the application record, read where it is used. ProgramMain passes the
// record's own values as the arguments, so both always agree.

// The exit code of a run that ends at start-up for want of a window, a pixel format or the
// full-screen display mode.
constexpr int kStartUpFailedExitCode = 1;

// Registers the window class, switches the display mode first when full screen is asked for,
// and opens the window with a client area of width x height. The pixel format requested with
// the window is that of the record's colourBits. Null when no window can be made, with a
// diagnostics line that says why. A windowed window larger than the screen is made as large as
// fits (platform/window.h), with a diagnostics line naming both sizes.
PlatformWindow* OpenMainWindow(const char* title, int width, int height, bool fullScreen);

// Switches the display to the record's windowWidth x windowHeight at the desktop's colour
// depth. When the display has no such mode, says so, also on standard error naming the colour
// bits asked for, and asks the loop to quit with kStartUpFailedExitCode.
void SwitchDisplayMode();

int HandleWindowMessage(PlatformWindow* window, const WindowMessage& message);

// Gives the font's texture back, releases the rendering context, restores the display mode and the
// cursor after full-screen use, and unregisters the window class.
void ShutDown();

#pragma once

#include "platform/window.h"

// The program: keeps the command line as the scene file's path, reads options.txt, opens the
// main window, prepares the scene and runs the message loop. Returns 1 when no window can be
// made, otherwise the message loop's exit code.
int WinMain(const char* commandLine);

// Sets the defaults, reads options.txt over them and opens the main window they ask for; null
// when no window can be made.
PlatformWindow* OpenConfiguredWindow();

// Rendering context, camera, terrain, terrain texture and font, in that order.
void PrepareScene(PlatformWindow* window);

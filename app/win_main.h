#pragma once

#include "platform/entry.h"
#include "platform/window.h"

// The program's entry, ProgramMain (platform/entry.h), and its first two steps.

// Sets the defaults, reads options.txt over them and opens the main window they ask for; null
// when no window can be made.
PlatformWindow* OpenConfiguredWindow();

// Rendering context, camera, terrain, terrain texture and font, in that order.
void PrepareScene(PlatformWindow* window);

#pragma once

#include "app/window_title.h"
#include "platform/entry.h"
#include "platform/window.h"

// The program's entry, ProgramMain (platform/entry.h), and its first two steps.

// Sets the defaults, reads options.txt over them and opens the main window they ask for, with
// the title `title`; null when no window can be made.
PlatformWindow* OpenConfiguredWindow(const char* title = kWindowTitle);

// Rendering context, camera, terrain, terrain texture and font, in that order.
void PrepareScene(PlatformWindow* window);

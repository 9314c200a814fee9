#pragma once

#include "platform/sdl/sdl_video.h"

// Puts the window into the display mode chosen by ChangeDisplayMode, covering the screen.
void EnterFullScreen(PlatformWindow* window);

#pragma once

#include "platform/window.h"

// The OpenGL rendering context of a window and its pixel format.

struct PlatformGLContext;

// The format that matches the request on this window, or 0 when none does.
int ChoosePlatformPixelFormat(PlatformWindow* window, const PixelFormatRequest& request);
bool SetPlatformPixelFormat(PlatformWindow* window, int format);

// A compatibility-profile context, so that immediate mode and display lists work.
PlatformGLContext* CreateGLContext(PlatformWindow* window);
// With a null window and context, no context is current afterwards.
bool MakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context);
void DeleteGLContext(PlatformGLContext* context);

void SwapWindowBuffers(PlatformWindow* window);

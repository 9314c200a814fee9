#pragma once

#include "platform/window.h"

// The OpenGL rendering context of a window and its pixel format.

struct PlatformGLContext;

// The format that matches the request on this window, or 0 when none does.
int PlatformChoosePixelFormat(PlatformWindow* window, const PixelFormatRequest& request);
bool PlatformSetPixelFormat(PlatformWindow* window, int format);

// A compatibility-profile context, so that immediate mode and display lists work.
PlatformGLContext* PlatformCreateGLContext(PlatformWindow* window);
// With a null window and context, no context is current afterwards.
bool PlatformMakeGLContextCurrent(PlatformWindow* window, PlatformGLContext* context);
void PlatformDeleteGLContext(PlatformGLContext* context);

void PlatformSwapWindowBuffers(PlatformWindow* window);

// The address of an OpenGL entry point of the current context's driver, for those beyond
// OpenGL 1.1 (buffer objects); null when the driver has none by that name.
void* PlatformGetGLProcAddress(const char* name);
